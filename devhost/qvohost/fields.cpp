/*
 * Splits records into fields under three syntaxes, decodes a quoted CSV field to its value, and
 * writes a converted value back as a field. The constructor fills a byte table that lets append()
 * copy most results after one look per byte. Only a result holding a marked byte goes to
 * append_special(), which quotes it for CSV or says why a blank-separated or delimited field
 * cannot hold it. next() hands quoted CSV fields and blank-separated ones to next_other(), and
 * split() repeats next() up to a count. ends_quoted() lets a reader grow a CSV record line by
 * line, resuming its scan where it stopped.
 */
#include "devhost/qvohost/fields.h"

#include <cstring>

#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first `c` in data[from, to), or `to`.
size_t find(const char* data, size_t from, size_t to, char c) {
  // `from` can reach or pass `to`, as when a scan resumes at the end of the bytes; `to - from`
  // would then wrap, so the range counts as empty.
  if (from >= to) return to;
  const void* hit = std::memchr(data + from, c, to - from);
  return hit == nullptr ? to : static_cast<size_t>(static_cast<const char*>(hit) - data);
}

// Just past the quote that closes the quoted field whose opening quote is at
// data[open], or `to` when none does.
size_t past_closing_quote(const char* data, size_t open, size_t to) {
  size_t at = open + 1;
  for (;;) {
    const size_t quote = find(data, at, to, '"');
    if (quote == to) return to;
    // A doubled quote is text, so the search steps over both and goes on: for "a""b" the quotes at
    // 2 and 3 are skipped, the search resumes at 4 and stops at the quote at 5, giving 6.
    if (quote + 1 < to && data[quote + 1] == '"') {
      at = quote + 2;
      continue;
    }
    return quote + 1;
  }
}

// Line-end bytes and NUL get words; any other byte is shown as a quoted one-byte text.
std::string byte_words(char c) {
  switch (c) {
    case '\n':
      return "a newline";
    case '\r':
      return "a CR";
    case '\0':
      return "a NUL";
    default:
      return quoted(std::string_view(&c, 1));
  }
}

// Positions count from 1 in messages: index 0 of a 5-byte result reads " (byte 1 of 5)".
std::string at_byte(size_t at, size_t size) {
  return " (byte " + std::to_string(at + 1) + " of " + std::to_string(size) + ")";
}

}  // namespace

FieldSplitter::FieldSplitter(FieldSyntax syntax, char delimiter, char end)
    : syntax_(syntax), delimiter_(delimiter), end_(end) {
  // The cast to unsigned char keeps bytes above 127 from indexing below the array.
  const auto mark = [this](char c) { special_[static_cast<unsigned char>(c)] = true; };
  mark(end);
  // With a newline end a CR is marked too, because is_line_end() treats it as a line end.
  if (end == '\n') mark('\r');
  if (syntax == FieldSyntax::kBlanks) {
    mark(' ');
    mark('\t');
  } else {
    mark(delimiter);
  }
  // CSV marks the quote and both line-end bytes whatever the end byte, since any of them forces
  // the field into quotes.
  if (syntax == FieldSyntax::kCsv) {
    mark('"');
    mark('\n');
    mark('\r');
  }
}

bool FieldSplitter::ends_quoted(std::string_view record, CsvScan& scan) const {
  const char* data = record.data();
  const size_t size = record.size();
  size_t at = scan.at;
  bool quoted = scan.quoted;
  // The loop also runs with `at` at the end while quoted, so a scan resumed inside an open field
  // answers true at once.
  while (at < size || quoted) {
    if (quoted) {
      const size_t quote = find(data, at, size, '"');
      if (quote == size) {
        // The next call, made after the end byte and another line are added, resumes here, still
        // inside the field.
        scan = {size, true};
        return true;
      }
      // A quote that ends the bytes so far is followed by the end byte:
      // it closes the field.
      if (quote + 1 < size && data[quote + 1] == '"') {
        at = quote + 2;
      } else {
        at = quote + 1;
        quoted = false;
      }
      continue;
    }
    // Only a quote that begins a field opens one.
    const size_t quote = find(data, at, size, '"');
    if (quote == size) break;
    // A quote after any byte but the delimiter is text of an unquoted field: in a"b nothing opens,
    // while in a,"b a field opens at byte 2.
    quoted = quote == 0 || data[quote - 1] == delimiter_;
    at = quote + 1;
  }
  scan = {size, false};
  return false;
}

// A blank-separated field, or a CSV field that begins with a quote.
bool FieldSplitter::next_other(std::string_view record, FieldCursor& cursor,
                               FieldSpan& span) const {
  const char* data = record.data();
  const size_t size = record.size();
  size_t at = cursor.at;
  if (syntax_ == FieldSyntax::kBlanks) {
    while (at < size && is_blank(data[at])) ++at;
    // Only blanks remain, so no field is left; done stops later calls before they rescan.
    if (at == size) {
      cursor.done = true;
      return false;
    }
    const size_t begin = at;
    while (at < size && !is_blank(data[at])) ++at;
    span = {begin, at};
    cursor.at = at;
    return true;
  }
  // What follows the closing quote up to the delimiter stays in the field; with no closing quote
  // the field runs to the record's end.
  const size_t end = find(data, past_closing_quote(data, at, size), size, delimiter_);
  span = {at, end};
  // end + 1 steps over the delimiter; done is set only when none was found, so after a trailing
  // delimiter one more, empty field is read.
  cursor = {end + 1, end == size};
  return true;
}

size_t FieldSplitter::split(std::string_view record, size_t most,
                            std::vector<FieldSpan>& spans) const {
  spans.clear();
  FieldCursor cursor;
  FieldSpan span{};
  while (spans.size() < most && next(record, cursor, span)) spans.push_back(span);
  return spans.size();
}

std::string_view FieldSplitter::value(std::string_view raw, std::string& scratch) const {
  if (syntax_ != FieldSyntax::kCsv || !raw.starts_with('"')) return raw;
  const size_t past = past_closing_quote(raw.data(), 0, raw.size());
  // The common case: one quoted text, no doubled quote, nothing after it.
  if (past == raw.size() && raw.size() >= 2 && raw.back() == '"' &&
      raw.find('"', 1) == raw.size() - 1) {
    return raw.substr(1, raw.size() - 2);
  }
  scratch.clear();
  // Without a closing quote every byte after the opening one is content; otherwise content stops
  // before the closing quote at past - 1.
  const size_t content_end = past == raw.size() && !raw.ends_with('"') ? past : past - 1;
  // For "a""b"x, past is 6 and content_end 5: a, one quote and b are copied, then x from after the
  // closing quote, giving a"bx.
  for (size_t at = 1; at < content_end; ++at) {
    scratch.push_back(raw[at]);
    if (raw[at] == '"') ++at;  // the second of a doubled quote
  }
  scratch.append(raw.substr(past));
  return scratch;
}

std::string FieldSplitter::append(std::string& out, std::string_view result) const {
  // The common case first: a result with no byte that needs a look (an
  // empty one would leave no blank-separated field).
  if (result.empty() && syntax_ == FieldSyntax::kBlanks) return append_special(out, result);
  for (const char c : result) {
    if (special_[static_cast<unsigned char>(c)]) return append_special(out, result);
  }
  out.append(result);
  return {};
}

std::string FieldSplitter::append_special(std::string& out, std::string_view result) const {
  if (syntax_ == FieldSyntax::kCsv) {
    out.push_back('"');
    for (const char c : result) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
    return {};
  }
  // Blank-separated and delimited fields have no quoting, so a line end or a delimiter in the
  // result is refused with its position instead.
  for (size_t at = 0; at < result.size(); ++at) {
    const char c = result[at];
    if (is_line_end(c)) {
      return "it holds " + byte_words(c) + at_byte(at, result.size()) +
             ", which would end the record";
    }
    if (syntax_ == FieldSyntax::kDelimited && c == delimiter_) {
      return "it holds the delimiter " + byte_words(c) + at_byte(at, result.size()) +
             ", which would split the field; --csv puts such a field in quotes";
    }
  }
  if (syntax_ == FieldSyntax::kBlanks) {
    // Blanks before or after the text may stay, as blanks around a field belong to no field; only
    // a blank with text on both sides, as in "1 2", would split it.
    const size_t first = result.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "it is blank, which would leave no field";
    const size_t gap = result.find_first_of(" \t", first);
    if (gap != std::string_view::npos &&
        result.find_first_not_of(" \t", gap) != std::string_view::npos) {
      return "it holds a blank" + at_byte(gap, result.size()) + ", which would split the field";
    }
  }
  out.append(result);
  return {};
}

}  // namespace qvohost
