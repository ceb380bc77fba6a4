// Bounds of a conversion request's input and output, shared by the routines
// that carry out conversions. Inputs are never read beyond XFREQ.inlen and
// outputs never written beyond XFREQ.outlen.
#pragma once

#include <cstring>
#include <string_view>

#include "devhost/engine/blanks.h"
#include "host/records.h"

namespace devhost::engine {

// The input bytes: a null address or a length below 1 give no bytes.
inline std::string_view input_bytes(const XFREQ& req) {
  if (!req.in || req.inlen <= 0) return {};
  return {static_cast<const char*>(req.in), static_cast<size_t>(req.inlen)};
}

// The input cut to the width, where a width unit spans unit bytes; a
// negative width leaves it whole.
inline std::string_view input_window(const XFREQ& req, int unit) {
  std::string_view text = input_bytes(req);
  if (req.w >= 0) {
    const auto limit = static_cast<size_t>(req.w) * static_cast<size_t>(unit);
    if (limit < text.size()) text = text.substr(0, limit);
  }
  return text;
}

// How many bytes may be written at XFREQ.out.
inline int output_room(const XFREQ& req) { return req.out && req.outlen > 0 ? req.outlen : 0; }

inline char* output_bytes(const XFREQ& req) { return static_cast<char*>(req.out); }

// A character informat's or format's request with no output but a positive
// length: the result is counted, nothing written (a host learns how long a
// result it cut would have been).
inline bool measures(const XFREQ& req) { return !req.out && req.outlen > 0; }

// Refuses the request's input as unreadable, noting why (engine.h): at is the
// offset of the byte at fault from XFREQ.in, or -1.
int refuse(const XFREQ& req, const char* byte_at, const char* why);
int refuse_text(const char* why);

// Blanks from position from to the end of the output.
inline void blank_rest(const XFREQ& req, int from) {
  const int room = output_room(req);
  if (from < room) memset(output_bytes(req) + from, ' ', static_cast<size_t>(room - from));
}

}  // namespace devhost::engine
