// The conversion routine of every catalog entry.
#pragma once

#include "host/records.h"

namespace devhost::engine {

// Character formats: text in, text out.
int put_text(XFREQ& req, const XFINFO& info);
int put_upcase(XFREQ& req, const XFINFO& info);
int put_hex(XFREQ& req, const XFINFO& info);
int put_octal(XFREQ& req, const XFINFO& info);
int put_binary(XFREQ& req, const XFINFO& info);
int put_base64(XFREQ& req, const XFINFO& info);

// Numeric formats: a double in, text out.
int put_fixed(XFREQ& req, const XFINFO& info);
int put_sci(XFREQ& req, const XFINFO& info);
int put_zero_padded(XFREQ& req, const XFINFO& info);
int put_hex_number(XFREQ& req, const XFINFO& info);

// Character informats: text in, text out.
int read_text(XFREQ& req, const XFINFO& info);
int read_hex(XFREQ& req, const XFINFO& info);
int read_octal(XFREQ& req, const XFINFO& info);
int read_binary(XFREQ& req, const XFINFO& info);
int read_base64(XFREQ& req, const XFINFO& info);
int read_packed_hex(XFREQ& req, const XFINFO& info);
int read_column_binary(XFREQ& req, const XFINFO& info);

// Numeric informats: text in, a double out.
int read_decimal_number(XFREQ& req, const XFINFO& info);
int read_hex_number(XFREQ& req, const XFINFO& info);

}  // namespace devhost::engine
