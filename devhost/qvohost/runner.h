// One loaded module and the host records to call its functions with, reused
// from call to call so that a stream of values allocates nothing per value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devhost/call.h"
#include "devhost/host.h"
#include "devhost/loader/loader.h"
#include "devhost/qvohost/options.h"
#include "devhost/qvohost/watch.h"
#include "devhost/result_area.h"

namespace qvohost {

// The longest value passed to the module: it reads FNCSTR.len as 32 bits.
inline constexpr size_t kMaxValueBytes = 2147483647;
// The most a character informat of the module returns, whatever maxlen says.
inline constexpr int64_t kInformatRoom = 32767;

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

class Runner {
 public:
  // Loads the module; throws devhost::LoadError.
  Runner(const Options& options, const std::string& module_path);

  // Runs the command's function on one value; a value longer than
  // kMaxValueBytes fails without a call. A result that lost its end, or a
  // value the informat read only in part, is ok and cut, with the message.
  Outcome run(std::string_view value);

 private:
  int call(std::string_view& text);
  void check_whole(std::string_view value, Outcome& out);
  void check_format(Outcome& out);
  Outcome failure(int status, std::string_view value);
  std::string refusal_reason();
  // What the parser asks of the engine for the name when the command is
  // `as`, with the text value given (the same value makes the same result
  // again, so a result already handed out stays as it was).
  NameReport names_as(Command as, std::string_view value = {});

  const Options& options_;
  devhost::Host host_;
  devhost::Module module_;
  devhost::ResultArea result_;
  devhost::Call call_;
  ConversionWatch watch_;
  char number_text_[32] = {};
};

}  // namespace qvohost
