#include "devhost/qvohost/quote.h"

#include <cstdio>

namespace qvohost {
namespace {

constexpr size_t kMostShown = 64;

void append_escaped(std::string& out, unsigned char c) {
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
    case '\'':
    case '\\':
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      return;
    default:
      break;
  }
  if (c >= 0x20 && c != 0x7F) {
    out.push_back(static_cast<char>(c));
    return;
  }
  char hex[5];
  (void)std::snprintf(hex, sizeof hex, "\\x%02X", c);
  out += hex;
}

}  // namespace

std::string quoted(std::string_view text) {
  const bool shortened = text.size() > kMostShown;
  const std::string_view shown = shortened ? text.substr(0, kMostShown) : text;
  std::string out = "'";
  for (const char c : shown) append_escaped(out, static_cast<unsigned char>(c));
  out.push_back('\'');
  if (shortened) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::string status_hex(int status) {
  char buf[16];
  (void)std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(status));
  return buf;
}

}  // namespace qvohost
