#include "devhost/qvohost/stream.h"

#include <cstring>
#include <string>

#include "devhost/qvohost/output.h"
#include "devhost/qvohost/value_reader.h"

namespace qvohost {
namespace {

constexpr size_t kFlushAt = size_t{1} << 16;

// Write errors show in ferror(file), checked once at the end.
void flush(std::string& out, std::FILE* file) {
  (void)std::fwrite(out.data(), 1, out.size(), file);
  out.clear();
}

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

}  // namespace

int stream_lines(Runner& runner, const StreamSettings& settings, std::FILE* in, std::FILE* out,
                 std::FILE* err) {
  const char end = settings.zero_terminated ? '\0' : '\n';
  ValueReader reader(in, end, settings.max_value);
  std::string buffer;
  buffer.reserve(kFlushAt * 2);
  Value value;
  long number = 0;
  int exit_status = 0;
  while (reader.next(value)) {
    ++number;
    Outcome outcome = value.refused_length > 0 ? too_long(value.refused_length, settings.max_value)
                                               : runner.run(value.text);
    if (!outcome.ok && outcome.argument_error) {
      flush(buffer, out);
      (void)std::fprintf(err, "qvohost: %s\n", outcome.message.c_str());
      return 1;
    }
    if (outcome.ok) withhold_split(outcome, end);
    if (!outcome.ok || outcome.cut || outcome.withheld) {
      flush(buffer, out);
      (void)std::fflush(out);
      (void)std::fprintf(err, "qvohost: line %ld: %s\n", number, outcome.message.c_str());
      exit_status = 1;
    }
    append_result(buffer, outcome, settings.show, end);
    if (buffer.size() >= kFlushAt) flush(buffer, out);
  }
  flush(buffer, out);
  const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
  if (!written) (void)std::fprintf(err, "qvohost: cannot write the results\n");
  if (reader.error() != 0) {
    (void)std::fprintf(err, "qvohost: cannot read standard input: %s\n",
                       std::strerror(reader.error()));
  }
  return written && reader.error() == 0 ? exit_status : 1;
}

}  // namespace qvohost
