// Converts fields of lines in place (-d, --csv, --field): the named fields
// are converted, every other byte of the line passes on unchanged.
#pragma once

#include <cstdio>
#include <string_view>

#include "devhost/qvohost/fields.h"
#include "devhost/qvohost/options.h"
#include "devhost/qvohost/runner.h"

namespace qvohost {

struct FieldSettings {
  FieldSyntax syntax = FieldSyntax::kBlanks;
  char delimiter = ',';
  FieldList fields;
  int64_t header = 0;  // lines passed on unchanged first
  bool zero_terminated = false;
  InvalidMode invalid = InvalidMode::kFail;
  // A longer record is refused while it is read, as a value is (stream.h).
  size_t max_value = kMaxValueBytes;
};

// The settings the command line asks for: --csv, else -d, else blanks;
// field 1 when --field is not given.
FieldSettings field_settings(const Options& o);

// Reads records from descriptor `in` and writes each with its fields
// converted. A record is a line, or with --csv as many lines as its quoted
// fields carry on over; a CR before the newline stays with the line end.
// A field that fails passes on unchanged; a line with fewer fields than
// named, or whose input ends inside a quoted field, passes on unchanged
// and is said. Messages name the line a record begins on and the field.
// Returns the exit status, as stream_lines() does.
int stream_fields(Runner& runner, const FieldSettings& settings, int in, std::FILE* out,
                  std::FILE* err);

// The same for one record given as a VALUE operand: its result is printed
// with the end byte after it; messages name the field.
int convert_fields_operand(Runner& runner, const FieldSettings& settings, std::string_view record,
                           std::FILE* out, std::FILE* err);

}  // namespace qvohost
