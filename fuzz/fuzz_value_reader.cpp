// Fuzzes qvohost's value reader: the bytes of a stream, fed through a pipe
// in pieces the input chooses, with a newline or a NUL ending values and a
// bound on a value's length from 0 up. The reader's idle hook, which runs
// when the pipe is empty, writes the next piece, closes the pipe after the
// last, or says stop.
//
// The values must be those a plain split of the bytes gives: each accepted
// one equal to its piece of the input, each refused one the length it had,
// in order, none missing; after a stop, those whose end was written. While
// the reader works, no block it takes may exceed the bound by more than the
// bytes of a line's end (seen through the sanitizer's allocation hook where
// there is one).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/qvohost/runner.h"
#include "devhost/qvohost/value_reader.h"
#include "fuzz/fuzz_support.h"

// The sanitizers' allocation hook; absent from a build without them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace {

using fuzz::check;

struct Expected {
  std::string text;
  uint64_t refused = 0;
};

// The values in `bytes` as the reader must hand them out: the last one only
// when `whole` (the input ended there rather than stopping).
std::vector<Expected> split(std::string_view bytes, char end, size_t most, bool whole) {
  std::vector<Expected> values;
  size_t from = 0;
  for (;;) {
    const size_t at = bytes.find(end, from);
    const bool ended = at != std::string_view::npos;
    if (!ended && (!whole || from == bytes.size())) break;
    std::string_view text = bytes.substr(from, ended ? at - from : std::string_view::npos);
    if (ended && end == '\n' && text.ends_with('\r')) text.remove_suffix(1);
    values.push_back(text.size() > most ? Expected{{}, text.size()} : Expected{std::string(text)});
    if (!ended) break;
    from = at + 1;
  }
  return values;
}

// The largest block allocated while `watching`.
bool watching = false;
size_t largest_block = 0;

void on_malloc(const volatile void* /*p*/, size_t size) {
  if (watching) largest_block = std::max(largest_block, size);
}
void on_free(const volatile void* /*p*/) {}

bool hooks_installed() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  return installed;
}

// The writing end of the pipe, fed a piece at a time by the idle hook.
struct Feed {
  int fd = -1;
  std::string_view bytes;
  std::vector<size_t> pieces;
  size_t next_piece = 0;
  size_t written = 0;
  size_t stop_after = SIZE_MAX;  // pieces written before the hook says stop

  // Writes the next piece that is not empty: the reader waits for a byte.
  bool idle() {
    for (;;) {
      if (next_piece == stop_after) return false;
      if (next_piece == pieces.size()) {
        if (fd >= 0) close(fd);
        fd = -1;
        return true;
      }
      const size_t n = pieces[next_piece++];
      if (n == 0) continue;
      check(write(fd, bytes.data() + written, n) == static_cast<ssize_t>(n), "pipe write failed");
      written += n;
      return true;
    }
  }
};

std::string describe(std::string_view bytes, char end, size_t most, const Feed& feed) {
  std::string s = "end " + std::to_string(end) + " most " + std::to_string(most) + " pieces";
  for (const size_t n : feed.pieces) s += " " + std::to_string(n);
  s += " stop after " + std::to_string(feed.stop_after) + " bytes " +
       fuzz::hex(bytes.data(), std::min<size_t>(bytes.size(), 2048));
  return s;
}

// Mostly small bounds: a large one costs a block of a mebibyte per input.
size_t bound(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 31)) {
    case 0:
      return in.ConsumeIntegral<size_t>();
    case 1:
      return SIZE_MAX - in.ConsumeIntegralInRange<size_t>(0, 2);
    case 2:
      return qvohost::kMaxValueBytes;
    default:
      return in.ConsumeIntegralInRange<size_t>(0, 40);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const char end = in.ConsumeBool() ? '\n' : '\0';
  const size_t most = bound(in);
  Feed feed;
  const auto npieces = in.ConsumeIntegralInRange<size_t>(0, 16);
  for (size_t i = 0; i < npieces; ++i) feed.pieces.push_back(in.ConsumeIntegralInRange(0, 600));
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
    feed.stop_after = in.ConsumeIntegralInRange<size_t>(0, npieces);
  }
  // The stream's bytes: ends, CRs and letters, so that values are short.
  std::vector<uint8_t> raw = in.ConsumeRemainingBytes<uint8_t>();
  static constexpr char kAlphabet[] = {'a', 'b', '\r', '\n', '\0', 'c', 'd', 'e'};
  for (uint8_t& b : raw) b = b < 0xC0 ? static_cast<uint8_t>(kAlphabet[b % 8]) : b;
  size_t total = 0;
  for (size_t& n : feed.pieces) {
    n = std::min(n, raw.size() - total);
    total += n;
  }
  const std::string bytes(raw.begin(), raw.begin() + static_cast<ptrdiff_t>(total));
  feed.bytes = bytes;

  int fds[2];
  check(pipe2(fds, O_CLOEXEC) == 0, "pipe failed");
  feed.fd = fds[1];
  const bool stops = feed.stop_after != SIZE_MAX;
  size_t fed = 0;
  for (size_t i = 0; i < std::min(feed.stop_after, feed.pieces.size()); ++i) fed += feed.pieces[i];
  const std::vector<Expected> expected =
      split(std::string_view(bytes).substr(0, fed), end, most, !stops);
  const std::string detail = describe(bytes, end, most, feed);

  size_t got = 0;
  const bool watch = hooks_installed();
  largest_block = 0;
  watching = watch;
  {
    qvohost::ValueReader reader(fds[0], end, most, [&feed] { return feed.idle(); });
    qvohost::Value value;
    while (reader.next(value)) {
      // No check builds a message unless it fails: the reader's blocks are being watched.
      if (got == expected.size()) fuzz::fail("more values than the input holds", detail);
      const Expected& e = expected[got++];
      if (value.refused_length != e.refused || value.text != e.text) {
        fuzz::fail("a value differs from the input's", detail + "\nvalue " + std::to_string(got));
      }
      if (value.text.size() > most || (value.refused_length != 0 && value.refused_length <= most)) {
        fuzz::fail("a value outside the bound", detail);
      }
    }
    check(reader.error() == 0, "a read error from a pipe", detail);
  }
  watching = false;
  check(got == expected.size(), "values missing", detail);
  const uint64_t line_end = end == '\n' ? 2 : 1;  // a CR and the end byte
  check(!watch || largest_block <= std::max<uint64_t>(most, most + line_end),
        "the reader took a block beyond the bound", detail);
  if (feed.fd >= 0) close(feed.fd);
  close(fds[0]);
  return 0;
}
