// A text placed in a page between two inaccessible pages: either a few bytes
// after the first one (to vary its alignment) or flush against the second.
// Under AddressSanitizer the bytes around the text are poisoned as well, so
// a read of even one byte outside the text is caught at every alignment.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QVO_TEST_ASAN 1
#endif
#ifdef QVO_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

class Guarded {
 public:
  static constexpr int kFlushEnd = -1;

  // offset: bytes between the first guard page and the text, or kFlushEnd.
  Guarded(const std::string& text, int offset) : size_(text.size()) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* base =
        mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<char*>(base);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + 2 * page_, page_, PROT_NONE);
    char* page = base_ + page_;
    data_ = offset == kFlushEnd ? page + page_ - size_ : page + offset;
    memcpy(data_, text.data(), size_);
#ifdef QVO_TEST_ASAN
    ASAN_POISON_MEMORY_REGION(page, static_cast<size_t>(data_ - page));
    ASAN_POISON_MEMORY_REGION(data_ + size_, static_cast<size_t>(page + page_ - (data_ + size_)));
#endif
  }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
  ~Guarded() {
#ifdef QVO_TEST_ASAN
    ASAN_UNPOISON_MEMORY_REGION(base_ + page_, page_);
#endif
    munmap(base_, 3 * page_);
  }

  char* data() { return data_; }
  std::string str() const { return {data_, size_}; }

 private:
  size_t size_;
  size_t page_ = 0;
  char* base_ = nullptr;
  char* data_ = nullptr;
};
