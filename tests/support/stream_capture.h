// Runs one of qvohost's stream functions in process over an input held in a
// file, and captures what it writes to standard output and standard error.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

struct Streamed {
  int exit_code;
  std::string out;
  std::string err;
};

// A memory stream's text, once closed.
class MemoryOut {
 public:
  MemoryOut() : file_(open_memstream(&data_, &size_)) {}
  MemoryOut(const MemoryOut&) = delete;
  MemoryOut& operator=(const MemoryOut&) = delete;
  ~MemoryOut() {
    if (file_ != nullptr) (void)std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string text() {
    (void)std::fclose(file_);
    file_ = nullptr;
    return {data_, size_};
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

// run(in, out, err) with `in` a descriptor reading `input` from its start;
// returns its exit status and what it wrote.
template <class Run>
Streamed capture_stream(const std::string& input, Run run) {
  std::FILE* in = std::tmpfile();
  (void)std::fwrite(input.data(), 1, input.size(), in);
  (void)std::fflush(in);
  (void)lseek(fileno(in), 0, SEEK_SET);
  MemoryOut out;
  MemoryOut err;
  const int code = run(fileno(in), out.file(), err.file());
  (void)std::fclose(in);
  return {code, out.text(), err.text()};
}

}  // namespace testsupport
