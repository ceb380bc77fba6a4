// Hands out the values of a file, each ended by a newline (a CR before it is
// dropped) or by a NUL, without a copy per value. Memory is bounded by the
// longest value accepted: a longer one is counted and skipped, not stored.
// Each read takes what the file has ready, so a value is handed out as soon as
// its end byte arrives, whatever follows it. A value longer than memory can
// hold is skipped the same way and handed out as such.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace qvohost {

struct Value {
  std::string_view text;
  uint64_t refused_length = 0;  // above 0: a value that long was skipped
  bool no_memory = false;       // skipped for want of memory to hold it, not for its length
};

class ValueReader {
 public:
  // `idle` runs before a read that would wait for input, so that the caller
  // can pass on what it holds; when it returns false the values end there.
  ValueReader(int fd, char end, size_t most, std::function<bool()> idle = {});

  // False at the end of the input, at a read error or when `idle` said stop.
  // A read error ends the values at once: a value cut short by it is not
  // handed out.
  bool next(Value& value) {
    // The common case, inline: the next value ends within the bytes held.
    return take_held(value) || next_after_reading(value);
  }
  // The value just handed out again, now running on to the next end byte,
  // the end byte between them in it: a record whose quoted field holds a
  // line end. The bound on a value's length holds for the whole.
  bool next_continued(Value& value) {
    begin_ = last_from_;
    return next(value);
  }
  // A CR before a newline stays in the value, for a caller that passes it on.
  void keep_carriage_returns() { slack_ = 0; }
  // The errno of a failed read, or 0.
  [[nodiscard]] int error() const { return error_; }

 private:
  bool next_after_reading(Value& value);
  // Hands out the next value when its end byte is among the bytes held.
  bool take_held(Value& value) {
    char* data = buf_.get();
    const void* hit = std::memchr(data + scanned_, end_char_, end_ - scanned_);
    if (hit == nullptr) return false;
    const auto at = static_cast<size_t>(static_cast<const char*>(hit) - data);
    const size_t from = begin_;
    begin_ = scanned_ = at + 1;
    return hand_out(from, at - from, value, true);
  }
  // `ended`: the value's end byte followed it; a CR is dropped only before a
  // newline, so one that ends the input stays.
  bool hand_out(size_t from, size_t len, Value& value, bool ended) {
    last_from_ = from;
    std::string_view text(buf_.get() + from, len);
    if (ended && slack_ != 0 && text.ends_with('\r')) text.remove_suffix(1);
    value = {text, 0, false};
    if (text.size() > most_) value = {{}, text.size(), false};
    return true;
  }
  bool make_room();
  bool refill();
  bool skip_rest(Value& value, bool no_memory);
  bool resize(size_t capacity);
  // Up to `room` bytes at `to`, as many as are ready (waiting for one at
  // least): the count, 0 at the end of the input, -1 on an error or a stop.
  ssize_t read_some(char* to, size_t room);
  bool input_ready() const;

  struct Free {
    void operator()(char* p) const { std::free(p); }
  };

  int fd_;
  char end_char_;
  size_t most_;
  size_t slack_;  // a CR that may stand before the newline
  size_t first_capacity_;
  std::function<bool()> idle_;
  std::unique_ptr<char, Free> buf_;
  size_t capacity_ = 0;
  size_t begin_ = 0;    // the current value starts here
  size_t scanned_ = 0;  // no end byte between begin_ and here
  size_t end_ = 0;
  bool eof_ = false;
  bool stopped_ = false;
  int error_ = 0;
  // Where the value handed out last starts.
  size_t last_from_ = 0;
};

}  // namespace qvohost
