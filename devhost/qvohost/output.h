// Result printing shared by single calls and streams.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "devhost/qvohost/runner.h"

namespace qvohost {

// Appends one result ended by `end` (a newline, or a NUL with -z): the text,
// or with --show "[text] status=0" ("status=0 cut" for a result that lost
// data, as the message says); a failed value gives an empty result
// (with --show, its status and marked argument, a note that the host refused
// it before the call, or that its result was withheld).
void append_result(std::string& out, const Outcome& outcome, bool show, char end = '\n');

// Writes `text` and flushes `file`: 0, or the errno of the write that failed.
// A full disk or a closed descriptor shows only when the output is flushed.
int write_all(std::FILE* file, std::string_view text);

// "qvohost: cannot write the results: REASON" on `err`, for the errno `why`.
void report_write_error(std::FILE* err, int why);

// Results on their way to a file: gathered in memory and written in large
// blocks, or at once when asked. The first write error is kept; after it
// nothing more is written.
class ResultWriter {
 public:
  explicit ResultWriter(std::FILE* file) : file_(file) { held_.reserve(kBlock * 2); }

  std::string& held() { return held_; }
  // Writes what is held once it makes a block (the file may keep some of it
  // in its buffer). False after a write error.
  bool write_if_full() { return held_.size() < kBlock ? error_ == 0 : write_held(false); }
  // Writes what is held and flushes the file. False after a write error.
  bool push() { return write_held(true); }
  // The errno of the first write that failed, or 0.
  [[nodiscard]] int error() const { return error_; }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;

  bool write_held(bool flush);

  std::FILE* file_;
  std::string held_;
  int error_ = 0;
};

}  // namespace qvohost
