/*
 * Escapes bytes from outside qvohost for messages. append_printable is shared: quoted also escapes
 * quotes and backslashes, wraps in quotes and shortens; printable does neither.
 */
#include "devhost/qvohost/quote.h"

#include <cstdio>

namespace qvohost {
namespace {

bool plain(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Appends c, escaped when it is not printable ASCII.
void append_printable(std::string& out, unsigned char c) {
  if (plain(c)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  // Five bytes hold a backslash, an x, two digits and the NUL.
  char hex[5];
  (void)std::snprintf(hex, sizeof hex, "\\x%02X", c);
  out += hex;
}

}  // namespace

std::string quoted(std::string_view text, size_t most) {
  const bool shortened = text.size() > most;
  const std::string_view shown = shortened ? text.substr(0, most) : text;
  std::string out = "'";
  for (const char c : shown) {
    // A backslash goes before a quote or backslash, so a\b shows 'a\\b' and cannot pass for an
    // escape.
    if (c == '\'' || c == '\\') out.push_back('\\');
    append_printable(out, static_cast<unsigned char>(c));
  }
  out.push_back('\'');
  // A 100-byte text with most 64 shows its first 64 bytes, then "... (100 bytes)".
  if (shortened) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::string printable(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (const char c : message) append_printable(out, static_cast<unsigned char>(c));
  return out;
}

std::string status_hex(int status) {
  char buf[16];
  (void)std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(status));
  return buf;
}

}  // namespace qvohost
