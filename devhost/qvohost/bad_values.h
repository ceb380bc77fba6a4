// What a run does with the values it cannot convert whole, as --invalid
// says: each said on standard error (at most kShownPerKind of a kind, then
// only counted), the run going on or stopping, and one closing line that
// counts them at the end of a stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "devhost/qvohost/options.h"
#include "devhost/qvohost/output.h"

namespace qvohost {

enum class Bad {
  kFailed,  // no result: refused, withheld, too long
  kCut,     // a result, but not the whole of it
  kLine,    // a line of fields passed on unconverted: too short, too long, unended
};

// How many times each kind was met, and out of how many values and lines.
struct BadCounts {
  uint64_t values = 0;
  uint64_t lines = 0;
  uint64_t failed = 0;
  uint64_t cut = 0;
  uint64_t unconverted_lines = 0;
};

// "3 of 7 values failed, 1 cut; 1 of 4 lines not converted", numbers
// grouped by thousands (49,431); empty when nothing was bad.
std::string closing_count(const BadCounts& counts);

// The exit status of a single value that was bad or not.
int single_value_status(InvalidMode mode, bool bad);

class BadValues {
 public:
  static constexpr uint64_t kShownPerKind = 10;

  // Messages go to `err`, after the results held in `results`, so that
  // each follows the results of the lines before it.
  BadValues(InvalidMode mode, std::FILE* err, ResultWriter& results)
      : mode_(mode), err_(err), results_(results) {}

  void count_value() { ++counts_.values; }
  void count_line() { ++counts_.lines; }

  // Says "qvohost: WHERE: MESSAGE" (WHERE: "line 3", "line 3: field 2", or
  // empty), unless --invalid=ignore or this kind was said kShownPerKind
  // times already: the first time past that it says that the rest are
  // counted. Under --invalid=abort it also says where the run stopped.
  // False when the run stops: --invalid=abort, or the results held could
  // not be written.
  bool report(Bad kind, std::string_view where, std::string_view message);
  // Counts a bad value of `kind` that report() would not say (ignore, or
  // past the messages of its kind), and returns true, so that a flood of
  // them costs no message text; else false, counting nothing.
  bool counted_unsaid(Bad kind);

  // The closing count on standard error when anything was bad, unless
  // --invalid=ignore or the run stopped at the first (abort).
  void close() const;

  // 1 when anything was bad under --invalid=fail or abort, else 0.
  [[nodiscard]] int exit_status() const;
  [[nodiscard]] bool mode_is(InvalidMode mode) const { return mode_ == mode; }

 private:
  uint64_t& count_of(Bad kind);

  InvalidMode mode_;
  std::FILE* err_;
  ResultWriter& results_;
  BadCounts counts_;
};

}  // namespace qvohost
