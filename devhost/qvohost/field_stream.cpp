#include "devhost/qvohost/field_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "devhost/qvohost/bad_values.h"
#include "devhost/qvohost/exit_codes.h"
#include "devhost/qvohost/output.h"
#include "devhost/qvohost/stream.h"
#include "devhost/qvohost/value_reader.h"

namespace qvohost {
namespace {

std::string where(uint64_t line, size_t field = 0) {
  std::string text = line > 0 ? "line " + std::to_string(line) : "";
  if (field == 0) return text;
  return (text.empty() ? "" : text + ": ") + "field " + std::to_string(field);
}

std::string fields_words(size_t n) { return std::to_string(n) + (n == 1 ? " field" : " fields"); }

// Converts the named fields of whole records, appending each record to the
// results held.
class RecordConverter {
 public:
  RecordConverter(Runner& runner, const FieldSettings& settings, BadValues& bad)
      : runner_(runner),
        settings_(settings),
        bad_(bad),
        splitter_(settings.syntax, settings.delimiter, settings.zero_terminated ? '\0' : '\n') {}

  [[nodiscard]] const FieldSplitter& splitter() const { return splitter_; }
  // An argument other than the value refused: the run ends with this message.
  [[nodiscard]] const std::string& fatal() const { return fatal_; }

  // Appends `record` (its line end taken off) with its named fields
  // converted, then `line_end`. `line`: the line it begins on, for
  // messages (0: none). False when the run stops.
  bool convert(std::string_view record, std::string_view line_end, std::string& out, uint64_t line);
  // A record passed on unchanged (or with an empty `record`, a record
  // that is not passed on at all), and why.
  bool pass_unchanged(std::string_view record, std::string_view line_end, std::string& out,
                      uint64_t line, const std::string& why);

 private:
  bool convert_field(std::string_view raw, size_t field, uint64_t line, std::string& out,
                     size_t& mark);
  // The field's outcome; no memory fails this field alone.
  Outcome run(std::string_view value) {
    try {
      return runner_.run(value);
    } catch (const std::bad_alloc&) {
      return no_memory("to convert the value");
    }
  }
  template <class Words>
  bool say(Bad kind, uint64_t line, size_t field, const Words& words, std::string& out,
           size_t& mark);
  // Says the line, then passes `record` on as it is.
  template <class Words>
  bool pass_on(std::string_view record, std::string_view line_end, std::string& out, uint64_t line,
               const Words& why);

  Runner& runner_;
  const FieldSettings& settings_;
  BadValues& bad_;
  FieldSplitter splitter_;
  std::array<FieldSpan, 64> kept_{};  // the first fields of the record at hand
  std::string scratch_;
  std::string fatal_;
};

bool RecordConverter::pass_unchanged(std::string_view record, std::string_view line_end,
                                     std::string& out, uint64_t line, const std::string& why) {
  bad_.count_line();
  return pass_on(record, line_end, out, line, [&why] { return why; });
}

template <class Words>
bool RecordConverter::pass_on(std::string_view record, std::string_view line_end, std::string& out,
                              uint64_t line, const Words& why) {
  size_t mark = out.size();
  if (!say(Bad::kLine, line, 0, why, out, mark)) return false;
  out.append(record);
  out.append(line_end);
  return true;
}

// The fields are counted up to the last one a record must have, so that a
// short line is said before any of its fields is converted; then converted,
// reading no further than the last field named. The first kKept fields'
// spans are kept from the count, later ones found again: memory stays the
// same whatever the number of fields.
bool RecordConverter::convert(std::string_view record, std::string_view line_end, std::string& out,
                              uint64_t line) {
  bad_.count_line();
  const FieldList& fields = settings_.fields;
  const size_t needed = fields.needed();
  FieldCursor cursor;
  FieldCursor after_kept;  // just past the last span kept
  FieldSpan span{};
  size_t count = 0;
  while (count < needed && splitter_.next(record, cursor, span)) {
    if (count < kept_.size()) {
      kept_[count] = span;
      after_kept = cursor;
    }
    ++count;
  }
  if (count < needed) {
    return pass_on(record, line_end, out, line, [&] {
      return "it has " + fields_words(count) + ", and --field names field " +
             std::to_string(needed) + ": passed on unchanged";
    });
  }
  const size_t kept = std::min(count, kept_.size());
  size_t mark = out.size();  // where this record begins in `out`
  size_t copied = 0;         // the bytes of the record before this are in `out`
  const std::vector<FieldRange>& ranges = fields.ranges();
  size_t r = 0;
  size_t field = 0;
  cursor = after_kept;
  while (field < fields.last()) {
    if (field < kept) {
      span = kept_[field];
    } else if (!splitter_.next(record, cursor, span)) {
      break;
    }
    ++field;
    while (ranges[r].last < field) ++r;  // field <= last(), the last range's end
    if (field < ranges[r].first) continue;
    out.append(record.substr(copied, span.begin - copied));
    copied = span.end;
    if (!convert_field(record.substr(span.begin, span.end - span.begin), field, line, out, mark)) {
      return false;
    }
  }
  out.append(record.substr(copied));
  out.append(line_end);
  return true;
}

// Appends the field converted, or as it was when it fails.
bool RecordConverter::convert_field(std::string_view raw, size_t field, uint64_t line,
                                    std::string& out, size_t& mark) {
  bad_.count_value();
  const Outcome outcome = run(splitter_.value(raw, scratch_));
  if (!outcome.ok && outcome.argument_error) {
    out.resize(mark);  // the stream ends before this record
    fatal_ = outcome.message;
    return false;
  }
  if (!outcome.ok) {
    out.append(raw);
    const auto why = [&] { return outcome.message + ": passed on unchanged"; };
    return say(Bad::kFailed, line, field, why, out, mark);
  }
  const std::string unwritable = splitter_.append(out, outcome.text);
  if (!unwritable.empty()) {
    out.append(raw);
    const auto why = [&] {
      return "result not written: " + unwritable + "; the field is passed on unchanged";
    };
    return say(Bad::kFailed, line, field, why, out, mark);
  }
  if (outcome.cut) {
    return say(
        Bad::kCut, line, field, [&] { return outcome.message; }, out, mark);
  }
  return true;
}

// Reports a bad value or line; `words()` makes the message, only when it is
// said. The record's part in `out` after `mark` is held back meanwhile, so
// that the results written before the message end with a whole record;
// under --invalid=abort it is dropped.
template <class Words>
bool RecordConverter::say(Bad kind, uint64_t line, size_t field, const Words& words,
                          std::string& out, size_t& mark) {
  if (bad_.counted_unsaid(kind)) return true;
  if (bad_.mode_is(InvalidMode::kAbort)) {
    out.resize(mark);
    return bad_.report(kind, where(line, field), words());
  }
  std::string partial = out.substr(mark);
  out.resize(mark);
  const bool go_on = bad_.report(kind, where(line, field), words());
  mark = out.size();
  out += partial;
  return go_on;
}

int finish(const RecordConverter& convert, BadValues& bad, ResultWriter& results, int read_error,
           std::FILE* err) {
  const bool written = results.push();
  if (!written) report_write_error(err, results.error());
  if (!convert.fatal().empty()) {
    (void)std::fprintf(err, "qvohost: %s\n", convert.fatal().c_str());
    return kExitRefused;
  }
  if (read_error != 0) {
    (void)std::fprintf(err, "qvohost: cannot read standard input: %s\n", std::strerror(read_error));
  }
  bad.close();
  return written && read_error == 0 ? bad.exit_status() : kExitRefused;
}

}  // namespace

FieldSettings field_settings(const Options& o) {
  FieldSettings s;
  s.syntax = o.csv         ? FieldSyntax::kCsv
             : o.delimiter ? FieldSyntax::kDelimited
                           : FieldSyntax::kBlanks;
  s.delimiter = o.delimiter.value_or(',');
  if (o.fields) s.fields = *o.fields;
  s.header = o.header;
  s.zero_terminated = o.zero_terminated;
  s.invalid = o.invalid;
  return s;
}

int stream_fields(Runner& runner, const FieldSettings& settings, int in, std::FILE* out,
                  std::FILE* err) {
  const char end = settings.zero_terminated ? '\0' : '\n';
  ResultWriter results(out);
  ValueReader reader(in, end, settings.max_value, [&results] { return results.push(); });
  reader.keep_carriage_returns();
  BadValues bad(settings.invalid, err, results);
  RecordConverter convert(runner, settings, bad);
  const bool csv = settings.syntax == FieldSyntax::kCsv;
  const std::string newline(1, end);
  const std::string crlf = "\r" + newline;
  Value value;
  uint64_t line = 0;
  bool go_on = true;
  while (go_on && reader.next(value)) {
    const uint64_t first = ++line;
    std::string& held = results.held();
    if (value.refused_length > 0) {
      go_on = convert.pass_unchanged(
          {}, newline, held, first,
          skipped_value(value, settings.max_value).message + ": the line is not passed on");
      continue;
    }
    std::string_view record = value.text;
    if (static_cast<int64_t>(first) <= settings.header) {
      held.append(record);
      held.push_back(end);
      if (!results.write_if_full()) break;
      continue;
    }
    // CSV: a quoted field that holds the end byte carries the record on.
    CsvScan scan;
    bool unended = false;
    bool stopped = false;
    while (csv && convert.splitter().ends_quoted(record, scan)) {
      const size_t before = record.size();
      if (!reader.next_continued(value)) {
        stopped = true;  // a read error, or results that could not be written
        break;
      }
      // The same bytes again: the input ended inside the quotes.
      if (value.refused_length == 0 && value.text.size() == before) {
        unended = true;
        break;
      }
      ++line;
      if (value.refused_length > 0) break;
      record = value.text;
    }
    if (stopped) break;
    if (value.refused_length > 0) {
      go_on = convert.pass_unchanged(
          {}, newline, held, first,
          skipped_value(value, settings.max_value).message + ": the record is not passed on");
      continue;
    }
    // Read to the end of the input, the record may hold the end byte of its last line.
    if (unended && record.ends_with(end)) record.remove_suffix(1);
    const bool cr = end == '\n' && record.ends_with('\r');
    if (cr) record.remove_suffix(1);
    const std::string_view line_end = cr ? crlf : newline;
    if (unended) {
      go_on = convert.pass_unchanged(record, line_end, held, first,
                                     "the input ends inside a quoted field: passed on unchanged");
    } else {
      go_on = convert.convert(record, line_end, held, first);
    }
    // Results that cannot be written end the stream: reading on would lose them.
    if (!results.write_if_full()) break;
  }
  return finish(convert, bad, results, reader.error(), err);
}

int convert_fields_operand(Runner& runner, const FieldSettings& settings, std::string_view record,
                           std::FILE* out, std::FILE* err) {
  ResultWriter results(out);
  BadValues bad(settings.invalid, err, results);
  RecordConverter convert(runner, settings, bad);
  const std::string end(1, settings.zero_terminated ? '\0' : '\n');
  CsvScan scan;
  if (settings.syntax == FieldSyntax::kCsv && convert.splitter().ends_quoted(record, scan)) {
    (void)convert.pass_unchanged(record, end, results.held(), 0,
                                 "the value ends inside a quoted field: passed on unchanged");
  } else {
    (void)convert.convert(record, end, results.held(), 0);
  }
  const bool written = results.push();
  if (!written) report_write_error(err, results.error());
  if (!convert.fatal().empty()) {
    (void)std::fprintf(err, "qvohost: %s\n", convert.fatal().c_str());
    return kExitRefused;
  }
  return written ? bad.exit_status() : kExitRefused;
}

}  // namespace qvohost
