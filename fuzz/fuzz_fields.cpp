// Differential fuzzing of qvohost's field splitter against a plain reference
// that reads a record byte by byte. The record lies in a block of exactly its
// size, so a read past it is caught. Checked: where a CSV record ends when
// its lines come one at a time, the spans of the fields and the values they
// hold, and that a result written back as a field reads back as itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/qvohost/fields.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::check;
using qvohost::CsvScan;
using qvohost::FieldSpan;
using qvohost::FieldSplitter;
using qvohost::FieldSyntax;

constexpr size_t kMaxRecord = 400;

struct Setup {
  FieldSyntax syntax;
  char delimiter;
  char end;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// --- reference -------------------------------------------------------------

// Whether the record ends inside a quoted field: a quote opens one only at
// the start of a field; inside, a doubled quote stands for one.
bool ref_ends_quoted(std::string_view r, char delimiter) {
  bool quoted = false;
  bool field_start = true;
  for (size_t i = 0; i < r.size(); ++i) {
    const char c = r[i];
    if (quoted) {
      if (c != '"') continue;
      if (i + 1 < r.size() && r[i + 1] == '"') {
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '"' && field_start) {
      quoted = true;
      field_start = false;
      continue;
    }
    field_start = c == delimiter;
  }
  return quoted;
}

struct RefField {
  FieldSpan span;
  std::string value;
};

std::vector<RefField> ref_split(std::string_view r, const Setup& s, size_t most) {
  std::vector<RefField> out;
  if (s.syntax == FieldSyntax::kBlanks) {
    size_t i = 0;
    while (out.size() < most) {
      while (i < r.size() && is_blank(r[i])) ++i;
      if (i == r.size()) break;
      const size_t begin = i;
      while (i < r.size() && !is_blank(r[i])) ++i;
      out.push_back({{begin, i}, std::string(r.substr(begin, i - begin))});
    }
    return out;
  }
  size_t i = 0;
  while (out.size() < most) {
    const size_t begin = i;
    std::string value;
    if (s.syntax == FieldSyntax::kCsv && i < r.size() && r[i] == '"') {
      ++i;
      while (i < r.size()) {
        if (r[i] != '"') {
          value += r[i++];
        } else if (i + 1 < r.size() && r[i + 1] == '"') {
          value += '"';
          i += 2;
        } else {
          ++i;
          break;
        }
      }
    }
    while (i < r.size() && r[i] != s.delimiter) value += r[i++];
    out.push_back({{begin, i}, value});
    if (i == r.size()) break;
    ++i;
  }
  return out;
}

// --- checks ----------------------------------------------------------------

std::string detail(const Setup& s, std::string_view record) {
  return "syntax " + std::to_string(static_cast<int>(s.syntax)) + " delimiter " +
         fuzz::hex(&s.delimiter, 1) + " end " + fuzz::hex(&s.end, 1) + " record " +
         fuzz::hex(record.data(), record.size());
}

// The record's lines come one at a time, as the stream reads them: the
// scan goes on over each line added and must agree with a scan from the
// start.
void check_record_ends(const FieldSplitter& splitter, std::string_view data, const Setup& s) {
  CsvScan scan;
  size_t upto = data.find(s.end);
  for (;;) {
    const size_t len = upto == std::string_view::npos ? data.size() : upto;
    const fuzz::ExactBytes prefix(data.data(), len);
    const std::string_view record(prefix.data(), len);
    const bool open = splitter.ends_quoted(record, scan);
    check(open == ref_ends_quoted(record, s.delimiter), "ends_quoted differs from the reference",
          detail(s, record));
    if (!open || upto == std::string_view::npos) return;
    upto = data.find(s.end, upto + 1);
  }
}

void check_split(const FieldSplitter& splitter, std::string_view data, const Setup& s,
                 size_t most) {
  const fuzz::ExactBytes bytes(data.data(), data.size());
  const std::string_view record(bytes.data(), data.size());
  std::vector<FieldSpan> spans;
  const size_t n = splitter.split(record, most, spans);
  const std::vector<RefField> ref = ref_split(record, s, most);
  const std::string d = detail(s, record) + " most " + std::to_string(most);
  check(n == spans.size() && n == ref.size(), "field count differs from the reference", d);
  std::string scratch;
  for (size_t i = 0; i < n; ++i) {
    check(spans[i].begin == ref[i].span.begin && spans[i].end == ref[i].span.end,
          "field span differs from the reference", d + " field " + std::to_string(i + 1));
    const std::string_view raw = record.substr(spans[i].begin, spans[i].end - spans[i].begin);
    check(splitter.value(raw, scratch) == ref[i].value, "field value differs from the reference",
          d + " field " + std::to_string(i + 1));
  }
}

// A result written back between two fields reads back as one field holding
// it; one refused leaves the output as it was.
void check_written_back(const FieldSplitter& splitter, std::string_view result, const Setup& s) {
  const std::string before =
      s.syntax == FieldSyntax::kBlanks ? "x " : std::string("x") + s.delimiter;
  const std::string after =
      s.syntax == FieldSyntax::kBlanks ? " y" : std::string(1, s.delimiter) + "y";
  std::string out = before;
  const std::string why = splitter.append(out, result);
  const std::string d = detail(s, result);
  if (!why.empty()) {
    check(out == before, "a refused result changed the output", d);
    check(s.syntax != FieldSyntax::kCsv, "CSV refused a result", d);
    return;
  }
  out += after;
  if (s.syntax == FieldSyntax::kCsv) {
    CsvScan scan;
    check(!splitter.ends_quoted(out, scan), "a result written back leaves a quote open", d);
  } else {
    check(out.find(s.end) == std::string::npos, "a result written back holds the end byte", d);
  }
  std::vector<FieldSpan> spans;
  check(splitter.split(out, SIZE_MAX, spans) == 3, "a result written back is not one field", d);
  std::string scratch;
  const std::string_view raw =
      std::string_view(out).substr(spans[1].begin, spans[1].end - spans[1].begin);
  const std::string_view value = splitter.value(raw, scratch);
  if (s.syntax == FieldSyntax::kBlanks) {
    const size_t first = result.find_first_not_of(" \t");
    const size_t last = result.find_last_not_of(" \t");
    check(value == result.substr(first, last - first + 1), "a blank field reads back otherwise", d);
  } else {
    check(value == result, "a field written back reads back otherwise", d);
  }
}

// Bytes that mean something to a splitter, often; any byte sometimes.
std::string record_bytes(FuzzedDataProvider& in) {
  static constexpr char kAlphabet[] = {'"', '"', ',', ';',  '\n', '\r', ' ',  '\t',
                                       'a', '1', '.', '\0', '"',  ',',  '\n', 'b'};
  std::vector<uint8_t> bytes =
      in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, kMaxRecord));
  if (in.ConsumeBool()) {
    for (auto& b : bytes) b = static_cast<uint8_t>(kAlphabet[b % sizeof kAlphabet]);
  }
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static constexpr FieldSyntax kSyntaxes[] = {FieldSyntax::kBlanks, FieldSyntax::kDelimited,
                                              FieldSyntax::kCsv};
  static constexpr char kDelimiters[] = {',', ';', '\t', ' ', 'a', '\r', '"', '\n'};
  Setup s{in.PickValueInArray(kSyntaxes), in.PickValueInArray(kDelimiters),
          in.ConsumeBool() ? '\n' : '\0'};
  // What the command line refuses: a delimiter that ends records, a quote
  // that delimits CSV fields.
  if (s.delimiter == s.end || (s.syntax == FieldSyntax::kCsv && s.delimiter == '"')) return 0;
  const size_t most = in.ConsumeBool() ? SIZE_MAX : in.ConsumeIntegralInRange<size_t>(0, 8);
  const std::string record = record_bytes(in);
  const FieldSplitter splitter(s.syntax, s.delimiter, s.end);
  if (s.syntax == FieldSyntax::kCsv) check_record_ends(splitter, record, s);
  check_split(splitter, record, s, most);
  check_written_back(splitter, record, s);
  return 0;
}
