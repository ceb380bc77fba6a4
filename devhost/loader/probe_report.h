// What a trial load sends its caller on the report pipe: a greeting before
// it touches the module, then one end record once the load is over. The
// caller reads no further than the end record, so that a process the module
// started, which holds the pipe open, cannot hold the caller; and it trusts
// the load only when it has both, from a trial that then exited with 0.
//
//   qvohost trial 1\n                      the greeting
//   loaded 0 0\n                           the module loaded
//   refused KIND LEN\nREASON               refused: a LoadError's kind and reason
//   failed 0 LEN\nREASON                   the trial itself failed (no memory)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devhost::probe_report {

inline constexpr std::string_view kGreeting = "qvohost trial 1\n";
// A report longer than this is no report.
inline constexpr size_t kMostBytes = 65536;

struct End {
  enum class Outcome { kLoaded, kRefused, kFailed };
  Outcome outcome = Outcome::kLoaded;
  int kind = 0;  // of a refusal
  std::string reason;
};

std::string encode(const End& end);

// What the bytes read so far hold.
struct Reading {
  bool greeted = false;     // they begin with the greeting
  bool foreign = false;     // they begin otherwise: no trial of ours sent them
  std::optional<End> end;   // the end record, once it is whole
  bool unreadable = false;  // what follows the greeting is no end record
};
Reading read(std::string_view bytes);

}  // namespace devhost::probe_report
