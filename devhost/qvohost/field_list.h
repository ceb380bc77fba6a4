// Which fields of a record are converted: --field=FIELDS, read as numfmt
// reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qvohost {

// Fields are numbered from 1; `last` is kOpen for a range without an end.
struct FieldRange {
  size_t first;
  size_t last;
};

class FieldList {
 public:
  static constexpr size_t kOpen = SIZE_MAX;

  // Field 1 alone, the default.
  FieldList() : ranges_{{1, 1}} {}

  // "N", "N-M", "N-", "-M" and "-" (every field), separated by commas or
  // blanks; ranges that overlap or touch are merged. Throws
  // std::invalid_argument with the reason.
  static FieldList parse(std::string_view text);

  // The ranges in increasing order, none overlapping or touching another.
  [[nodiscard]] const std::vector<FieldRange>& ranges() const { return ranges_; }
  // The fields a record must have for every field named to be there: the
  // last one named, or the first of a range without an end.
  [[nodiscard]] size_t needed() const;
  // The last field to look at: needed(), or kOpen when a range has no end.
  [[nodiscard]] size_t last() const { return ranges_.back().last; }

 private:
  std::vector<FieldRange> ranges_;
};

}  // namespace qvohost
