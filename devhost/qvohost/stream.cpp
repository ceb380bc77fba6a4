#include "devhost/qvohost/stream.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "devhost/qvohost/output.h"

namespace qvohost {
namespace {

constexpr size_t kChunk = size_t{1} << 20;
constexpr size_t kFlushAt = size_t{1} << 16;

// Hands out the lines of a file without a copy per line; a line may run
// over chunk boundaries and grow the buffer.
class LineReader {
 public:
  explicit LineReader(std::FILE* in) : in_(in), buf_(kChunk) {}

  // The errno of a failed read, or 0. A read error ends the lines at once:
  // a line cut short by it is not handed out.
  [[nodiscard]] int error() const { return error_; }

  bool next(std::string_view& line) {
    if (error_ != 0) return false;
    for (;;) {
      const char* start = buf_.data() + begin_;
      if (const void* nl = std::memchr(start, '\n', end_ - begin_)) {
        const auto len = static_cast<size_t>(static_cast<const char*>(nl) - start);
        line = trim_cr(std::string_view(start, len));
        begin_ += len + 1;
        return true;
      }
      if (eof_) {
        if (begin_ == end_) return false;
        line = trim_cr(std::string_view(start, end_ - begin_));
        begin_ = end_;
        return true;
      }
      if (!refill()) return false;
    }
  }

 private:
  static std::string_view trim_cr(std::string_view s) {
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
  }

  // False on a read error.
  bool refill() {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (buf_.size() - end_ < kChunk / 2) buf_.resize(buf_.size() * 2);
    const size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, in_);
    end_ += got;
    if (got == 0 && std::ferror(in_) != 0) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    if (got == 0) eof_ = true;
    return true;
  }

  std::FILE* in_;
  std::vector<char> buf_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  int error_ = 0;
};

// Write errors show in ferror(file), checked once at the end.
void flush(std::string& out, std::FILE* file) {
  (void)std::fwrite(out.data(), 1, out.size(), file);
  out.clear();
}

}  // namespace

int stream_lines(Runner& runner, bool show, std::FILE* in, std::FILE* out, std::FILE* err) {
  LineReader reader(in);
  std::string buffer;
  buffer.reserve(kFlushAt * 2);
  std::string_view line;
  long number = 0;
  int exit_status = 0;
  while (reader.next(line)) {
    ++number;
    const Outcome outcome = runner.run(line);
    if (!outcome.ok && outcome.argument_error) {
      flush(buffer, out);
      (void)std::fprintf(err, "qvohost: %s\n", outcome.message.c_str());
      return 1;
    }
    if (!outcome.ok) {
      flush(buffer, out);
      (void)std::fflush(out);
      (void)std::fprintf(err, "qvohost: line %ld: %s\n", number, outcome.message.c_str());
      exit_status = 1;
    }
    append_result(buffer, outcome, show);
    if (buffer.size() >= kFlushAt) flush(buffer, out);
  }
  flush(buffer, out);
  const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
  if (!written) (void)std::fprintf(err, "qvohost: cannot write the results\n");
  if (reader.error() != 0) {
    (void)std::fprintf(err, "qvohost: cannot read standard input: %s\n",
                       std::strerror(reader.error()));
  }
  return written && reader.error() == 0 ? exit_status : 1;
}

}  // namespace qvohost
