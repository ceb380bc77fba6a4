// Fields of a record: split without a copy, read, and written back.
//
// Three ways to split a record (a line, or with CSV what a quoted field
// carries on over its line ends):
//   blanks     a field is a run of bytes other than blank and tab; the blanks
//              around the fields are no part of them
//   delimited  fields are what lies between delimiters, as cut splits them
//   csv        as delimited, but a field that begins with a quote runs to the
//              closing quote, a doubled quote inside standing for one, and
//              may hold delimiters and line ends. A quote inside a field that
//              did not begin with one is a byte like any other, and so is
//              what follows a closing quote up to the next delimiter.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qvohost {

enum class FieldSyntax { kBlanks, kDelimited, kCsv };

// The bytes of a field in its record, quotes included.
struct FieldSpan {
  size_t begin;
  size_t end;
};

// Where the next field of a record begins, as fields are read one by one.
struct FieldCursor {
  size_t at = 0;
  bool done = false;  // the last field was read
};

// Where a scan of a CSV record for its end stands, so that it goes on from
// there when the record grows by a line.
struct CsvScan {
  size_t at = 0;
  bool quoted = false;
};

class FieldSplitter {
 public:
  // `end` ends records: a newline (a CR before it then belongs to the line
  // end), or a NUL.
  FieldSplitter(FieldSyntax syntax, char delimiter, char end);

  // CSV: whether `record`, the bytes up to an end byte, ends inside a quoted
  // field, so that the end byte belongs to the field and the record goes on.
  // `scan` starts empty for each record and goes on from where it stopped.
  bool ends_quoted(std::string_view record, CsvScan& scan) const;

  // The next field of a whole record (its line end taken off) after the
  // cursor, which moves past it; false when none is left. An empty record
  // holds one empty field, except with blanks, where it holds none. Only
  // the bytes up to the field's end are read.
  bool next(std::string_view record, FieldCursor& cursor, FieldSpan& span) const {
    if (cursor.done) return false;
    const size_t at = cursor.at;
    const size_t size = record.size();
    if (syntax_ == FieldSyntax::kBlanks ||
        (syntax_ == FieldSyntax::kCsv && at < size && record[at] == '"')) {
      return next_other(record, cursor, span);
    }
    // The common case, inline: a field that ends at the next delimiter.
    const void* hit = at < size ? std::memchr(record.data() + at, delimiter_, size - at) : nullptr;
    const size_t end = hit == nullptr ? size : static_cast<const char*>(hit) - record.data();
    span = {at, end};
    cursor = {end + 1, hit == nullptr};
    return true;
  }
  // The fields up to the one numbered `most`, as spans in `spans` (cleared
  // first); how many were found.
  size_t split(std::string_view record, size_t most, std::vector<FieldSpan>& spans) const;

  // The value a field's bytes hold: the bytes themselves, or for a quoted
  // CSV field what the quotes enclose, doubled quotes made single (decoded
  // into `scratch` then).
  std::string_view value(std::string_view raw, std::string& scratch) const;

  // Appends `result` as a field: CSV puts it in quotes when it holds the
  // delimiter, a quote or a line end. Returns why it cannot be written back
  // as one field (blanks and delimited fields have no quotes), appending
  // nothing then; an empty text when it was written.
  std::string append(std::string& out, std::string_view result) const;

 private:
  [[nodiscard]] bool is_line_end(char c) const { return c == end_ || (end_ == '\n' && c == '\r'); }

  bool next_other(std::string_view record, FieldCursor& cursor, FieldSpan& span) const;
  std::string append_special(std::string& out, std::string_view result) const;

  FieldSyntax syntax_;
  char delimiter_;
  char end_;
  // The bytes a result must not hold to be written back as it is.
  std::array<bool, 256> special_{};
};

}  // namespace qvohost
