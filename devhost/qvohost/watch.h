// What the module asks of the host's format engine, seen from the host's
// service slots: the last conversion request of a call (to tell a result
// that was cut), and, on demand, how the parser resolved a name (to tell why
// an argument was refused).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devhost/runtime/host.h"
#include "host/records.h"

namespace qvohost {

enum class Conversion { kNone, kReadText, kReadNumber, kPutText, kPutNumber };

// What the last conversion request asked of the engine.
struct Request {
  Conversion kind = Conversion::kNone;
  const void* in = nullptr;  // the bytes read, inlen of them, at most w (when not negative)
  int32_t inlen = 0;
  int32_t w = 0;
  int32_t d = 0;       // the decimals asked for
  int32_t outlen = 0;  // the room given for the result
  // A character informat whose output was full: the length of its whole
  // result; a character format, when the watch measures formats: the length
  // of its whole field without a width. Asked of the engine; -1 when not asked.
  int64_t whole = -1;
  int result = 0;     // what the engine answered
  double number = 0;  // a numeric format's number
};

// Which services a watch stands before: the two informats (what they read
// and return), or the two formats (the room given for the result, which
// tells a result that was cut). A runner watches its command's kind for its
// whole life, at the cost of one indirect call per conversion.
enum class Watched { kInformats, kFormats };

// Puts itself between the module and the engine's conversion services of one
// kind for the life of the watch; the routines that were there are put back
// after.
class ConversionWatch {
 public:
  // A character informat's output of full_from bytes or more that is full
  // gets its whole length measured.
  ConversionWatch(devhost::Host& host, Watched which, int64_t full_from = 0);
  ConversionWatch(const ConversionWatch&) = delete;
  ConversionWatch& operator=(const ConversionWatch&) = delete;
  ~ConversionWatch();

  // Forgets the last request and makes this the watch the services report to.
  void start();
  [[nodiscard]] const Request& last() const { return last_; }
  // Measures every character format's field without a width from now on.
  void measure_formats() { measure_formats_ = true; }

  // Called by the watched services.
  void note(Conversion kind, const XFREQ& req, void* handle, int result);
  [[nodiscard]] void* routine(int k) const { return old_[static_cast<size_t>(k)]; }

 private:
  // The length of the request's result at width, written nowhere by the
  // routine in slot; -1 when refused.
  [[nodiscard]] int64_t whole_length(const XFREQ& req, void* handle, int slot, int width) const;

  devhost::Host& host_;
  int first_;  // the first of the two slots watched, in kConversionSlots
  int64_t full_from_;
  bool measure_formats_ = false;
  std::array<void*, 4> old_{};
  Request last_;
  ConversionWatch* previous_ = nullptr;  // the watch reported to before, again after
};

// What the parser asked of the engine while it settled one name.
struct NameReport {
  bool split = false;  // znamsuf: the width split off the name
  int split_result = 0;
  int split_width = -1;
  bool point = false;  // wzrlchr: the decimals after the point
  int point_result = 1;
  int point_count = 0;
  int64_t point_value = 0;
  bool resolved = false;  // xfrname was asked
  std::string name;       // the base name it was asked for
  int kind = 0;           // 'F' or 'I'
  int result = -1;        // 0: known
  XFINFO info{};
};

// Records the name services for as long as it lives.
class NameWatch {
 public:
  explicit NameWatch(devhost::Host& host);
  NameWatch(const NameWatch&) = delete;
  NameWatch& operator=(const NameWatch&) = delete;
  ~NameWatch();

  [[nodiscard]] const NameReport& report() const { return report_; }
  NameReport& report() { return report_; }
  [[nodiscard]] void* routine(int k) const { return old_[static_cast<size_t>(k)]; }

 private:
  devhost::Host& host_;
  std::array<void*, 3> old_{};
  NameReport report_;
  NameWatch* previous_ = nullptr;
};

}  // namespace qvohost
