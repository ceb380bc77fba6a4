#include "devhost/qvohost/stream.h"

#include <cstring>
#include <new>
#include <string>

#include "devhost/qvohost/bad_values.h"
#include "devhost/qvohost/exit_codes.h"
#include "devhost/qvohost/output.h"
#include "devhost/qvohost/value_reader.h"

namespace qvohost {
namespace {

// A result that holds the byte that ends results would split into two: it
// is withheld, as a failed value, and the message says why.
void withhold_split(Outcome& outcome, char end) {
  const size_t at = outcome.text.find(end);
  if (at == std::string_view::npos) return;
  const std::string where =
      " (byte " + std::to_string(at + 1) + " of " + std::to_string(outcome.text.size()) + ")";
  outcome.withheld = true;
  outcome.cut = false;
  outcome.message =
      end == '\n' ? "result not printed: it holds a newline" + where +
                        "; -z ends values and results with a NUL instead"
                  : "result not printed: it holds a NUL" + where + ", which ends results under -z";
}

// The value's outcome; no memory fails this value alone.
Outcome convert(Runner& runner, const Value& value, const StreamSettings& settings) {
  if (value.refused_length > 0) return skipped_value(value, settings.max_value);
  try {
    return runner.run(value.text);
  } catch (const std::bad_alloc&) {
    return no_memory("to convert the value");
  }
}

// Appends the result to what is held; false, with what was held before
// kept, when there is no memory for it.
bool hold_result(std::string& held, const Outcome& outcome, bool show, char end) {
  const size_t before = held.size();
  try {
    append_result(held, outcome, show, end);
    return true;
  } catch (const std::bad_alloc&) {
    held.resize(before);
    return false;
  }
}

}  // namespace

Outcome skipped_value(const Value& value, uint64_t max_value) {
  if (value.no_memory)
    return no_memory("to hold the value: " + std::to_string(value.refused_length) + " bytes");
  return too_long(value.refused_length, max_value);
}

int stream_lines(Runner& runner, const StreamSettings& settings, int in, std::FILE* out,
                 std::FILE* err) {
  const char end = settings.zero_terminated ? '\0' : '\n';
  ResultWriter results(out);
  // Before waiting for more input, the results so far go out: a writer that
  // waits for them (a co-process, a log followed as it grows) gets them.
  ValueReader reader(in, end, settings.max_value, [&results] { return results.push(); });
  BadValues bad(settings.invalid, err, results);
  Value value;
  long number = 0;
  while (reader.next(value)) {
    ++number;
    if (number <= settings.header && value.refused_length == 0) {
      results.held().append(value.text);
      results.held().push_back(end);
      if (!results.write_if_full()) break;
      continue;
    }
    bad.count_value();
    Outcome outcome = convert(runner, value, settings);
    if (!outcome.ok && outcome.argument_error) {
      if (!results.push()) report_write_error(err, results.error());
      (void)std::fprintf(err, "qvohost: %s\n", outcome.message.c_str());
      return kExitRefused;
    }
    if (outcome.ok) withhold_split(outcome, end);
    if (!outcome.ok || outcome.cut || outcome.withheld) {
      const Bad kind = outcome.ok && outcome.cut ? Bad::kCut : Bad::kFailed;
      if (!bad.report(kind, "line " + std::to_string(number), outcome.message)) break;
    }
    if (!hold_result(results.held(), outcome, settings.show, end)) {
      if (!bad.report(Bad::kFailed, "line " + std::to_string(number),
                      "no memory to print the result"))
        break;
      append_result(results.held(), no_memory(""), settings.show, end);
    }
    // Results that cannot be written end the stream: reading on would lose them.
    if (!results.write_if_full()) break;
  }
  const bool written = results.push();
  if (!written) report_write_error(err, results.error());
  if (reader.error() != 0) {
    (void)std::fprintf(err, "qvohost: cannot read standard input: %s\n",
                       std::strerror(reader.error()));
  }
  bad.close();
  return written && reader.error() == 0 ? bad.exit_status() : kExitRefused;
}

}  // namespace qvohost
