// One loaded module and the host records to call its functions with, reused
// from call to call so that a stream of values allocates nothing per value.
#pragma once

#include <string>
#include <string_view>

#include "devhost/call.h"
#include "devhost/host.h"
#include "devhost/loader/loader.h"
#include "devhost/qvohost/options.h"
#include "devhost/result_area.h"

namespace qvohost {

// The longest value passed to the module: it reads FNCSTR.len as 32 bits.
inline constexpr size_t kMaxValueBytes = 2147483647;

struct Outcome {
  bool ok = false;
  std::string_view text;  // the result (valid until the next call)
  int status = 0;
  int marked = -1;              // the argument the module marked, or -1
  std::string message;          // why it failed
  bool argument_error = false;  // an argument other than the value was refused
};

class Runner {
 public:
  // Loads the module; throws devhost::LoadError.
  Runner(const Options& options, const std::string& module_path);

  // Runs the command's function on one value; a value longer than
  // kMaxValueBytes fails without a call.
  Outcome run(std::string_view value);

 private:
  Outcome call_text(std::string_view value);
  Outcome call_number(std::string_view value);
  Outcome failure(int status, std::string_view value);
  static Outcome success(std::string_view text);

  const Options& options_;
  devhost::Host host_;
  devhost::Module module_;
  devhost::ResultArea result_;
  devhost::Call call_;
  char number_text_[32] = {};
};

}  // namespace qvohost
