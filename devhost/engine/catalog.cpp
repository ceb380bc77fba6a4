/*
 * Holds a compile-time table of formats and informats with their attributes and conversion
 * routines. Each helper derives an entry's kind from which helper is called and its service from
 * whether the name starts with "$". find_entry first maps the shorthand names, then returns the
 * first entry matching both kind and name. A static_assert proves that no two entries of one kind
 * share a name, so that first match is the only possible one. One name can therefore carry
 * different attributes as a format and as an informat. For example, "$HEX" has default width 4 as
 * a format and kAnyWidth as an informat.
 */
#include "devhost/engine/catalog.h"

#include <array>

#include "devhost/engine/conversions.h"

namespace devhost::engine {
namespace {

// settling::width_ok also accepts any width above this when it is an entry's largest width.
constexpr int16_t kAnyWidth = 32767;  // the host's "no upper bound" for widths

// Text carries no decimals, so a character entry admits decimals 0 only.
constexpr XFINFO text_info(int16_t minw, int16_t maxw, int16_t defw) {
  return XFINFO{minw, maxw, defw, 0, 0, 0, 0, 0};
}

// Only the largest decimals is given; the other decimals fields stay zero.
constexpr XFINFO number_info(int16_t minw, int16_t maxw, int16_t defw, int16_t maxd) {
  return XFINFO{minw, maxw, defw, 0, 0, maxd, 0, 0};
}

constexpr Entry format(std::string_view name, XFINFO info, Convert convert) {
  // A "$" name converts text and any other name converts numbers, so "$HEX" and "HEX" reach
  // different services.
  const Service service = name.starts_with('$') ? Service::kPutChar : Service::kPutNum;
  return Entry{name, 'F', service, info, convert};
}

constexpr Entry informat(std::string_view name, XFINFO info, Convert convert) {
  const Service service = name.starts_with('$') ? Service::kReadChar : Service::kReadNum;
  return Entry{name, 'I', service, info, convert};
}

// The widths and decimals here are documented in CATALOG.md; keep both in step.
constexpr std::array kCatalog{
    format("$F", text_info(1, kAnyWidth, 200), put_text),
    format("$CHAR", text_info(1, kAnyWidth, 200), put_text),
    format("$UPCASE", text_info(1, kAnyWidth, 200), put_upcase),
    format("$HEX", text_info(1, kAnyWidth, 4), put_hex),
    format("$OCTAL", text_info(1, kAnyWidth, 3), put_octal),
    format("$BINARY", text_info(1, kAnyWidth, 8), put_binary),
    format("$BASE64X", text_info(1, kAnyWidth, 4), put_base64),
    format("F", number_info(1, 32, 12, 31), put_fixed),
    format("E", number_info(7, 32, 12, 31), put_sci),
    format("Z", number_info(1, 32, 12, 31), put_zero_padded),
    format("HEX", number_info(1, 16, 16, 0), put_hex_number),
    informat("$F", text_info(1, kAnyWidth, kAnyWidth), read_text),
    informat("$CHAR", text_info(1, kAnyWidth, kAnyWidth), read_text),
    informat("$HEX", text_info(1, kAnyWidth, kAnyWidth), read_hex),
    informat("$OCTAL", text_info(1, kAnyWidth, kAnyWidth), read_octal),
    informat("$BINARY", text_info(1, kAnyWidth, kAnyWidth), read_binary),
    informat("$BASE64X", text_info(1, kAnyWidth, kAnyWidth), read_base64),
    informat("$PHEX", text_info(1, 16, 16), read_packed_hex),
    informat("$CB", text_info(1, kAnyWidth, kAnyWidth), read_column_binary),
    informat("F", number_info(1, 32, 32, 31), read_decimal_number),
    informat("E", number_info(1, 32, 32, 31), read_decimal_number),
    informat("HEX", number_info(1, 16, 16, 0), read_hex_number),
};

// Whether two entries of one kind share a name, which would make the entry
// a name resolves to depend on where the search starts.
constexpr bool names_repeat() {
  // Each pair is compared once, with j after i. answers also compares kinds, so a format and an
  // informat under one name do not count as a repeat.
  for (size_t i = 0; i < kCatalog.size(); ++i) {
    for (size_t j = i + 1; j < kCatalog.size(); ++j) {
      if (answers(kCatalog[j], kCatalog[i].name, kCatalog[i].kind)) return true;
    }
  }
  return false;
}
// Adding a second entry of one kind with an existing name stops the build here.
static_assert(!names_repeat(), "two catalog entries of one kind share a name");

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const Entry> catalog() { return kCatalog; }

const Entry* find_entry(std::string_view name, int kind) {
  // The shorthand is mapped first, so "" finds "F" and "$" finds "$F". After that, names must
  // match exactly, including case: "$hex" finds nothing.
  name = listed_name(name);
  for (const Entry& entry : kCatalog) {
    if (answers(entry, name, kind)) return &entry;
  }
  // Null is also returned for a name listed only under the other kind. Examples are "Z" or
  // "$UPCASE" asked for as 'I', and "$PHEX" or "$CB" asked for as 'F'.
  return nullptr;
}

}  // namespace devhost::engine
