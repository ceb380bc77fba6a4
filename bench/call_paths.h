// The call paths that the call benchmark and the callgrind driver run: four
// standard ones and three harder ones (a dressed name with justification,
// width and decimals as arguments, a result staged in scratch and cut), each
// two ways:
//   module  one call of the module's routine from its function table, in a
//           stand-in host that loaded the built module (call mode "x")
//   direct  the same name resolution and conversion straight in the format
//           engine: xfrname on the base name, one conversion service, xfrdel
// The difference between the two is what the module adds to a call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

enum class Path { kPutNumber, kPutHex, kReadNumber, kReadHex, kPutAligned, kPutArgs, kPutCut };

inline constexpr Path kAllPaths[] = {Path::kPutNumber, Path::kPutHex,     Path::kReadNumber,
                                     Path::kReadHex,   Path::kPutAligned, Path::kPutArgs,
                                     Path::kPutCut};

// Short key for command lines and benchmark names, e.g. "put_number".
const char* path_key(Path path);
// What the path does, e.g. fncput(1234.5678, "8.2").
const char* path_label(Path path);
std::optional<Path> path_from_key(std::string_view key);

class CallPaths {
 public:
  // Loads the module at module_path, or the one built with the benchmarks.
  explicit CallPaths(const char* module_path = nullptr);
  ~CallPaths();
  CallPaths(const CallPaths&) = delete;
  CallPaths& operator=(const CallPaths&) = delete;

  // One call through the module's function table; the routine's status.
  int module_call(Path path);
  // One resolve, convert and release in the engine; the conversion's status.
  int direct_call(Path path);
  // The last result of the path, as text (a number read is printed with %.17g).
  std::string module_result(Path path) const;
  std::string direct_result(Path path) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace bench
