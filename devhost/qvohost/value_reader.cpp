#include "devhost/qvohost/value_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace qvohost {
namespace {

constexpr size_t kChunk = size_t{1} << 20;

}  // namespace

ValueReader::ValueReader(std::FILE* in, char end, size_t most)
    : in_(in),
      end_char_(end),
      most_(most),
      slack_(end == '\n' ? 1 : 0),
      first_capacity_(std::min(kChunk, most + slack_ + 1)) {
  resize(first_capacity_);
}

// realloc, not a vector: a large buffer grows in place (no copy, no second
// buffer) and its pages count only once read into.
void ValueReader::resize(size_t capacity) {
  void* grown = std::realloc(buf_.get(), capacity);
  if (grown == nullptr) throw std::bad_alloc();
  (void)buf_.release();
  buf_.reset(static_cast<char*>(grown));
  capacity_ = capacity;
}

bool ValueReader::next_after_reading(Value& value) {
  if (error_ != 0) return false;
  for (;;) {
    if (take_held(value)) return true;
    scanned_ = end_;
    if (eof_) {
      if (begin_ == end_) return false;
      const size_t from = begin_;
      begin_ = scanned_ = end_;
      return hand_out(from, end_ - from, value, false);
    }
    if (end_ - begin_ > most_ + slack_) return skip_rest(value);
    if (!refill()) return false;
  }
}

// Reads more after the bytes held, first moving the current value to the
// front; grows the buffer, up to one byte more than a value may hold, when
// little room is left. False on a read error.
bool ValueReader::refill() {
  char* data = buf_.get();
  if (begin_ > 0) {
    std::memmove(data, data + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  const size_t most_held = most_ + slack_ + 1;
  if (capacity_ - end_ < kChunk / 2 && capacity_ < most_held) {
    resize(std::min(capacity_ * 2, most_held));
  }
  const size_t got = std::fread(buf_.get() + end_, 1, capacity_ - end_, in_);
  end_ += got;
  if (got == 0 && std::ferror(in_) != 0) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  if (got == 0) eof_ = true;
  return true;
}

// The value held is longer than any accepted: counts and drops the rest of it
// chunk by chunk, with the buffer back at its first size.
bool ValueReader::skip_rest(Value& value) {
  uint64_t length = end_ - begin_;
  char last = buf_.get()[end_ - 1];
  begin_ = scanned_ = end_ = 0;
  resize(first_capacity_);
  for (;;) {
    const size_t got = std::fread(buf_.get(), 1, capacity_, in_);
    if (got == 0 && std::ferror(in_) != 0) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    if (got == 0) {
      eof_ = true;
      break;
    }
    if (const void* hit = std::memchr(buf_.get(), end_char_, got)) {
      const auto at = static_cast<size_t>(static_cast<const char*>(hit) - buf_.get());
      length += at;
      if (at > 0) last = buf_.get()[at - 1];
      begin_ = scanned_ = at + 1;
      end_ = got;
      break;
    }
    length += got;
    last = buf_.get()[got - 1];
  }
  if (slack_ != 0 && last == '\r') --length;
  value = {{}, length};
  return true;
}

}  // namespace qvohost
