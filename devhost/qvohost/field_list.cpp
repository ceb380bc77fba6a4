/*
 * Parses a --field list into sorted, merged ranges of 1-based field numbers. parse splits the text
 * on commas and blanks, range splits each item at its first dash, and field_number checks each
 * number. The ranges are then sorted by their first field and merged. needed and last read only
 * the final range, which parse and the default constructor both ensure exists.
 */
#include "devhost/qvohost/field_list.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace qvohost {
namespace {

bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t'; }

// A field number: digits alone, from 1 on.
size_t field_number(std::string_view text, std::string_view item) {
  size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The position check runs before ec, so "12x" is reported as an invalid range while an all-digit
  // overflow reaches the "too large" test. kOpen itself is refused because it marks an open end.
  if (text.empty() || ptr != end || text.front() == '+') {
    throw std::invalid_argument("invalid field range '" + std::string(item) + "'");
  }
  if (ec == std::errc::result_out_of_range || value == FieldList::kOpen) {
    throw std::invalid_argument("field number '" + std::string(text) + "' is too large");
  }
  if (ec != std::errc()) {
    throw std::invalid_argument("invalid field range '" + std::string(item) + "'");
  }
  // Zero is refused because fields are numbered from 1.
  if (value == 0) throw std::invalid_argument("fields are numbered from 1");
  return value;
}

// One item of the list: N, N-M, N-, -M or -.
FieldRange range(std::string_view item) {
  // Only the first dash splits the item, so "1-2-3" fails in field_number on "2-3". "-" gives 1 to
  // kOpen, "-3" gives 1 to 3, and "3-" gives 3 to kOpen.
  const size_t dash = item.find('-');
  if (dash == std::string_view::npos) {
    const size_t n = field_number(item, item);
    return {n, n};
  }
  const std::string_view from = item.substr(0, dash);
  const std::string_view to = item.substr(dash + 1);
  const size_t first = from.empty() ? 1 : field_number(from, item);
  const size_t last = to.empty() ? FieldList::kOpen : field_number(to, item);
  if (last < first) {
    throw std::invalid_argument("invalid decreasing range '" + std::string(item) + "'");
  }
  return {first, last};
}

}  // namespace

FieldList FieldList::parse(std::string_view text) {
  std::vector<FieldRange> found;
  size_t at = 0;
  while (at < text.size()) {
    // Separators are skipped one at a time, so repeated or leading separators make no empty items.
    if (is_separator(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !is_separator(text[end])) ++end;
    found.push_back(range(text.substr(at, end - at)));
    at = end;
  }
  // Text made only of separators, or no text at all, names no field.
  if (found.empty()) throw std::invalid_argument("no field named");
  std::ranges::sort(found, {}, &FieldRange::first);
  FieldList list;
  // The default constructor's {1, 1} range is cleared first.
  list.ranges_.clear();
  for (const FieldRange& r : found) {
    FieldRange* back = list.ranges_.empty() ? nullptr : &list.ranges_.back();
    // back->last == kOpen is tested before back->last + 1, which would overflow. For example,
    // "5-7,1-2,3" sorts to 1-2, 3, 5-7 and merges to 1-3 and 5-7.
    if (back != nullptr && (back->last == kOpen || r.first <= back->last + 1)) {
      back->last = std::max(back->last, r.last);
    } else {
      list.ranges_.push_back(r);
    }
  }
  return list;
}

size_t FieldList::needed() const {
  const FieldRange& back = ranges_.back();
  // For example, "2,5-" gives 5, since the open range begins at field 5.
  return back.last == kOpen ? back.first : back.last;
}

}  // namespace qvohost
