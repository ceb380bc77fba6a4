#include "devhost/qvohost/value_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "devhost/runtime/system_calls.h"

namespace qvohost {
namespace {

constexpr size_t kChunk = size_t{1} << 20;

}  // namespace

ValueReader::ValueReader(int fd, char end, size_t most, std::function<bool()> idle)
    : fd_(fd),
      end_char_(end),
      // A bound near SIZE_MAX is no bound; held below it, the bound plus a
      // line's end does not wrap to a small number.
      most_(std::min(most, SIZE_MAX - 2)),
      slack_(end == '\n' ? 1 : 0),
      first_capacity_(std::min(kChunk, most_ + slack_ + 1)),
      idle_(std::move(idle)) {
  if (!resize(first_capacity_)) throw std::bad_alloc();
}

// realloc, not a vector: a large buffer grows in place (no copy, no second
// buffer) and its pages count only once read into. False, with the buffer
// as it was, when there is no memory for the new size.
bool ValueReader::resize(size_t capacity) {
  void* grown = std::realloc(buf_.get(), capacity);
  if (grown == nullptr) return false;
  (void)buf_.release();
  buf_.reset(static_cast<char*>(grown));
  capacity_ = capacity;
  return true;
}

bool ValueReader::next_after_reading(Value& value) {
  if (error_ != 0 || stopped_) return false;
  for (;;) {
    if (take_held(value)) return true;
    scanned_ = end_;
    if (eof_) {
      if (begin_ == end_) return false;
      const size_t from = begin_;
      begin_ = scanned_ = end_;
      return hand_out(from, end_ - from, value, false);
    }
    if (end_ - begin_ > most_ + slack_) return skip_rest(value, false);
    if (!make_room()) return skip_rest(value, true);
    if (!refill()) return false;
  }
}

// An error counts as ready: the read that follows reports it.
bool ValueReader::input_ready() const {
  pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
  return poll(&p, 1, 0) != 0;
}

// A descriptor its opener left non-blocking has nothing ready at a pause in
// the input: the read waits for it as a blocking one would.
ssize_t ValueReader::read_some(char* to, size_t room) {
  if (idle_ && !input_ready() && !idle_()) {
    stopped_ = true;
    return -1;
  }
  for (;;) {
    const ssize_t got = devhost::read_some(fd_, to, room);
    if (got >= 0) {
      if (got == 0) eof_ = true;
      return got;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
  }
  error_ = errno;
  return -1;
}

// Moves the current value to the front and grows the buffer, up to one byte
// more than a value may hold, when little room is left. False when the
// buffer is full and there is no memory to grow it.
bool ValueReader::make_room() {
  char* data = buf_.get();
  if (begin_ > 0) {
    std::memmove(data, data + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  const size_t most_held = most_ + slack_ + 1;
  if (capacity_ - end_ >= kChunk / 2 || capacity_ >= most_held) return true;
  return resize(std::min(capacity_ * 2, most_held)) || end_ < capacity_;
}

// Reads more after the bytes held. False on a read error or a stop.
bool ValueReader::refill() {
  const ssize_t got = read_some(buf_.get() + end_, capacity_ - end_);
  if (got < 0) return false;
  end_ += static_cast<size_t>(got);
  return true;
}

// The value held is longer than any accepted, or than memory holds
// (`no_memory`): counts and drops the rest of it read by read, with the
// buffer back at its first size.
bool ValueReader::skip_rest(Value& value, bool no_memory) {
  uint64_t length = end_ - begin_;
  char last = buf_.get()[end_ - 1];
  bool ended = false;
  begin_ = scanned_ = end_ = 0;
  (void)resize(first_capacity_);  // a buffer that cannot shrink serves as it is
  while (!ended) {
    const ssize_t read = read_some(buf_.get(), capacity_);
    if (read < 0) return false;
    if (read == 0) break;
    const auto got = static_cast<size_t>(read);
    const void* hit = std::memchr(buf_.get(), end_char_, got);
    const size_t kept = hit == nullptr ? got : static_cast<const char*>(hit) - buf_.get();
    length += kept;
    if (kept > 0) last = buf_.get()[kept - 1];
    if (hit != nullptr) {
      ended = true;
      begin_ = scanned_ = kept + 1;
      end_ = got;
    }
  }
  // As for a value held whole: a CR is dropped only before a newline.
  if (ended && slack_ != 0 && last == '\r') --length;
  value = {{}, length, no_memory};
  return true;
}

}  // namespace qvohost
