// One loaded module and the host records to call its functions with, reused
// from call to call so that a stream of values allocates nothing per value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/informat_room.h"
#include "devhost/loader/loader.h"
#include "devhost/qvohost/explain.h"
#include "devhost/qvohost/number_cut.h"
#include "devhost/qvohost/options.h"
#include "devhost/qvohost/watch.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/result_area.h"

namespace qvohost {

// The longest value passed to the module: it reads FNCSTR.len as 32 bits.
inline constexpr size_t kMaxValueBytes = 2147483647;

struct Outcome {
  bool ok = false;        // a result was made
  std::string_view text;  // the result (valid until the next call)
  int status = 0;
  int marked = -1;              // the argument the module marked, or -1
  std::string message;          // why it failed, or why a result made is not whole
  bool argument_error = false;  // an argument other than the value was refused
  bool cut = false;             // ok, but the result lost its end or the value was read in part
  bool withheld = false;        // ok, but not printed: it holds the end-of-result byte
  bool faulty = false;          // status 0, but the module's result length is more than it holds
};

// A value refused before any call: bytes long, more than `most`.
Outcome too_long(uint64_t bytes, uint64_t most = kMaxValueBytes);
// A value failed for want of memory: "no memory " and what it was for.
Outcome no_memory(const std::string& what);

class Runner {
 public:
  // Loads the module; throws devhost::LoadError.
  Runner(const Options& options, const std::string& module_path);

  // Checks the format, width and decimals once, before any value: the module
  // reads no value before it has checked them, so a refusal would fail
  // every value alike. Returns the refusal (not ok, argument_error), or an
  // ok Outcome; notes get what the module reads otherwise than written: the
  // name (name_notes.h), the width and decimals arguments (explain.h).
  // Afterwards, run() also tells the results that a format without a width
  // cut short.
  Outcome check_arguments(std::vector<std::string>& notes);

  // Runs the command's function on one value; a value longer than
  // kMaxValueBytes fails without a call. A result that lost its end, a
  // number whose text says less than its format promises (number_cut.h), or
  // a value the informat read only in part, is ok and cut, with the message.
  Outcome run(std::string_view value);

 private:
  // A call made only to see what the module asks of the engine.
  struct Probe {
    int status = 0;
    int marked = -1;
    NameReport names;
  };

  int call(std::string_view& text);
  bool numeric_too();
  void check_whole(std::string_view value, Outcome& out);
  bool check_value_width(Outcome& out);
  void check_format(Outcome& out);
  void check_number(std::string_view value, Outcome& out);
  [[gnu::cold, gnu::noinline]] void say_number_cut(std::string_view value, Outcome& out);
  [[nodiscard]] std::string informat_cut_reason(std::string_view value, int64_t kept,
                                                const Request& r);
  Outcome failure(int status, int marked, std::string_view value);
  std::string unreadable_reason(std::string_view value);
  // Why an argument was refused; blamed: the argument it is about.
  std::string refusal_reason(int& blamed);
  // Calls the function of `as` with the text value given (the same value
  // makes the same result again, so a result already handed out stays as
  // it was) and a result area of result_maxlen bytes (0: the runner's own),
  // watching what the parser asks of the engine for the name.
  Probe probe(Command as, std::string_view value = {}, int64_t result_maxlen = 0);
  NameReport names_as(Command as, std::string_view value = {}) { return probe(as, value).names; }

  const Options& options_;
  devhost::Host host_;
  devhost::Module module_;
  devhost::ResultArea result_;
  devhost::Call call_;
  ConversionWatch watch_;
  NameReport names_;          // the name as check_arguments found it
  bool value_width_ = false;  // a character format whose width follows from the value
  NumberPromise promise_ = NumberPromise::kWhatItWrites;  // fmtn's format's
  char number_text_[32] = {};
};

}  // namespace qvohost
