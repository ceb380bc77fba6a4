// How qvohost shows a user's text in a message: always in single quotes,
// numbers too, so that blanks and empty texts show; and a module's status.
#pragma once

#include <string>
#include <string_view>

namespace qvohost {

// The text in single quotes. Control bytes (a NUL among them), the quote
// and the backslash are escaped (\n, \r, \t, \', \\, else \xHH), so a value
// is never cut at a NUL nor breaks the message line. A text of more than 64
// bytes shows its first 64 and its length: 'aaa...'... (100000 bytes).
std::string quoted(std::string_view text);

// A status the module returned, as every message shows it: 0x and eight
// hexadecimal digits (0x00000004).
std::string status_hex(int status);

}  // namespace qvohost
