/*
 * Counts bad values and lines by kind and says them on standard error as the --invalid mode asks.
 * Held results are written first, so each message follows the results of the lines before it.
 * report and counted_unsaid share one counter per kind, so the tenth message, the "more than" line
 * and silent counting follow in that order. close and exit_status read the totals at the end.
 */
#include "devhost/qvohost/bad_values.h"

#include "devhost/qvohost/exit_codes.h"

namespace qvohost {
namespace {

// 49431 as 49,431.
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  // Inserting from the right keeps earlier positions valid: "1234567" gets a comma at 4, then at
  // 1, giving 1,234,567; three digits or fewer get no comma.
  for (auto at = static_cast<ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), 1, ',');
  }
  return digits;
}

const char* kind_words(Bad kind) {
  switch (kind) {
    case Bad::kFailed:
      return "values failed";
    case Bad::kCut:
      return "values cut";
    default:
      return "lines not converted";
  }
}

}  // namespace

std::string closing_count(const BadCounts& c) {
  std::string values;
  if (c.failed > 0) {
    values = grouped(c.failed) + " of " + grouped(c.values) + " values failed";
    if (c.cut > 0) values += ", " + grouped(c.cut) + " cut";
  } else if (c.cut > 0) {
    values = grouped(c.cut) + " of " + grouped(c.values) + " values cut";
  }
  if (c.unconverted_lines == 0) return values;
  const std::string lines =
      grouped(c.unconverted_lines) + " of " + grouped(c.lines) + " lines not converted";
  return values.empty() ? lines : values + "; " + lines;
}

int single_value_status(InvalidMode mode, bool bad) {
  return bad && (mode == InvalidMode::kFail || mode == InvalidMode::kAbort) ? kExitRefused
                                                                            : kExitDone;
}

uint64_t& BadValues::count_of(Bad kind) {
  switch (kind) {
    case Bad::kFailed:
      return counts_.failed;
    case Bad::kCut:
      return counts_.cut;
    default:
      return counts_.unconverted_lines;
  }
}

bool BadValues::report(Bad kind, std::string_view where, std::string_view message) {
  const uint64_t seen = ++count_of(kind);
  const bool stop = mode_ == InvalidMode::kAbort;
  // With ten shown per kind, values 1 to 10 are said, the 11th gets the "more than" line, and the
  // 12th onward are only counted.
  if (mode_ == InvalidMode::kIgnore || seen > kShownPerKind + 1) return true;
  // Held results are written before the message; when they cannot be written, the run stops.
  if (!results_.push()) return false;
  if (seen > kShownPerKind) {
    (void)std::fprintf(err_, "qvohost: more than %llu %s: the rest are counted, not shown\n",
                       static_cast<unsigned long long>(kShownPerKind), kind_words(kind));
    return true;
  }
  const std::string separator = where.empty() ? "" : ": ";
  (void)std::fprintf(err_, "qvohost: %.*s%s%.*s\n", static_cast<int>(where.size()), where.data(),
                     separator.c_str(), static_cast<int>(message.size()), message.data());
  if (stop) (void)std::fprintf(err_, "qvohost: stopped at the first bad value (--invalid=abort)\n");
  return !stop;
}

bool BadValues::counted_unsaid(Bad kind) {
  uint64_t& count = count_of(kind);
  // Returns false while report would still speak, so the 11th bad value still reaches report for
  // its "more than" line.
  if (mode_ != InvalidMode::kIgnore && count <= kShownPerKind) return false;
  ++count;
  return true;
}

void BadValues::close() const {
  // Under abort, the run stopped at the first bad value and said so, so no count follows.
  if (mode_ == InvalidMode::kIgnore || mode_ == InvalidMode::kAbort) return;
  const std::string count = closing_count(counts_);
  if (!count.empty()) (void)std::fprintf(err_, "qvohost: %s\n", count.c_str());
}

int BadValues::exit_status() const {
  const bool bad = counts_.failed + counts_.cut + counts_.unconverted_lines > 0;
  return single_value_status(mode_, bad);
}

}  // namespace qvohost
