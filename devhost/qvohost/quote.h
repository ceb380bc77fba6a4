// How qvohost shows a text that comes from outside it (a value, a name, a
// path, a text the module holds) and a module's status.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvohost {

// quoted() shows at most this many bytes of a text unless told otherwise.
inline constexpr size_t kMostShown = 64;
// For texts that are shown whole, however long (paths, a module's texts).
inline constexpr size_t kWhole = static_cast<size_t>(-1);

// The text in single quotes, numbers too, so that blanks and empty texts
// show. Every byte outside printable ASCII (0x20 to 0x7E) is escaped, and so
// are the quote and the backslash (\n, \r, \t, \', \\, else \xHH): a text
// never cuts a message at a NUL, never breaks or forges a message line, never
// sends a terminal an escape sequence. Bytes above 0x7F are escaped too,
// since qvohost cannot know what encoding a text is in (the module works on
// bytes), and a byte shown as \xHH is the byte the module saw. A text of
// more than `most` bytes shows its first `most` and its length:
// 'aaa...'... (100000 bytes).
std::string quoted(std::string_view text, size_t most = kMostShown);

// A message made elsewhere that may carry bytes from outside (the dynamic
// loader's reason, which can name a library or a symbol of the module), or a
// symbol name shown as a name: the bytes quoted() shows as \xHH or \n, \r,
// \t are escaped the same way; quotes and backslashes stay as they are. A
// user's text or a text the module holds goes through quoted().
std::string printable(std::string_view message);

// A status the module returned, as every message shows it: 0x and eight
// hexadecimal digits (0x00000004).
std::string status_hex(int status);

}  // namespace qvohost
