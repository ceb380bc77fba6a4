// A fixed mix of calls through the module's four functions, and what one
// call came to: enough to compare a call made on one thread with the same
// call made on another.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devhost/loader/loader.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/result_area.h"
#include "devhost/runtime/task.h"

namespace stress {

enum class Function { kReadText, kReadNumber, kFormatText, kFormatNumber };

struct CallRecipe {
  Function function;
  std::string value;  // text value
  double number;      // numeric value
  std::string name;
  int nargs;
  bool width_null;
  double width;
  double decimals;
  int64_t maxlen;
  bool pooled;
  uint8_t mode;
};

struct CallResult {
  int status = 0;
  int marked = -1;           // the argument marked invalid, or -1
  int64_t len = 0;           // RETSTG.len
  std::string text;          // the result text
  uint64_t number_bits = 0;  // the numeric result, bit for bit
  int handles_added = 0;     // format handles the call left in the task
  bool scratch_at_mark = false;

  bool operator==(const CallResult&) const = default;
};

// `count` recipes drawn from names, values, widths and result areas that
// reach every path of the routines: staging, justification, refused
// arguments, unreadable values, unknown names.
std::vector<CallRecipe> make_mix(size_t count, uint32_t seed);

// Makes the calls of a mix through one loaded module on behalf of one task,
// which must be its host's current task. The call blocks are built once and
// the result areas (one per kind and maxlen) are reused, so that a call costs
// little beyond the module's own work, and so that a result that depended on
// what an earlier call left in the buffer would show as a difference.
class MixRunner {
 public:
  MixRunner(const devhost::Module& module, devhost::Task& task, const std::vector<CallRecipe>& mix);
  ~MixRunner();
  MixRunner(const MixRunner&) = delete;
  MixRunner& operator=(const MixRunner&) = delete;

  CallResult run(size_t k);

 private:
  devhost::ResultArea& area_for(const CallRecipe& r);

  const devhost::Module& module_;
  devhost::Task& task_;
  const std::vector<CallRecipe>& mix_;
  std::vector<std::unique_ptr<devhost::Call>> calls_;
  std::map<std::pair<int64_t, bool>, std::unique_ptr<devhost::ResultArea>> areas_;
};

std::string describe(const CallRecipe& r);
std::string describe(const CallResult& r);

}  // namespace stress
