// Justification of texts over 2^30 bytes, where sums of two lengths no longer
// fit an int. Each text ends flush against an inaccessible page, so a move to
// a position outside the text crashes. Run with the label "large".
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "module/exports.h"

namespace {

constexpr int kContent = (1 << 30) + 5;  // odd, so the centre is not trivial

// len bytes of memory flush against a no-access page.
class BigText {
 public:
  explicit BigText(int len) : len_(static_cast<size_t>(len)) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    map_size_ = (len_ + page_ - 1) / page_ * page_ + page_;
    void* base = mmap(nullptr, map_size_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<char*>(base);
    mprotect(base_ + map_size_ - page_, page_, PROT_NONE);
    data_ = base_ + map_size_ - page_ - len_;
  }
  BigText(const BigText&) = delete;
  BigText& operator=(const BigText&) = delete;
  ~BigText() {
    if (base_ != nullptr) munmap(base_, map_size_);
  }
  char* data() { return data_; }

 private:
  size_t len_;
  size_t page_ = 0;
  size_t map_size_ = 0;
  char* base_ = nullptr;
  char* data_ = nullptr;
};

TEST(LargeText, CentringAFullTextMovesNothing) {
  BigText text(kContent);
  ASSERT_NE(text.data(), nullptr);
  memset(text.data(), 'x', kContent);
  text.data()[0] = 'a';
  text.data()[kContent - 1] = 'z';
  int trimmed = -1;
  int start = -1;

  wzstjls(text.data(), kContent, 'C', &trimmed, &start);

  EXPECT_EQ(trimmed, kContent);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(text.data()[0], 'a');
  EXPECT_EQ(text.data()[kContent - 1], 'z');
}

TEST(LargeText, CentringMovesTheContentByHalfItsTrailingBlanks) {
  constexpr int kBlanks = 17;
  constexpr int kLen = kContent + kBlanks;
  BigText text(kLen);
  ASSERT_NE(text.data(), nullptr);
  char* p = text.data();
  memset(p, 'x', kContent);
  memset(p + kContent, ' ', kBlanks);
  p[0] = 'a';
  p[kContent - 1] = 'z';
  int trimmed = -1;
  int start = -1;

  wzstjls(p, kLen, 'c', &trimmed, &start);

  // The odd blank goes to the right.
  constexpr int kLeft = kBlanks / 2;
  EXPECT_EQ(trimmed, kContent);
  EXPECT_EQ(start, kLeft);
  for (int i = 0; i < kLeft; ++i) EXPECT_EQ(p[i], ' ') << i;
  EXPECT_EQ(p[kLeft], 'a');
  EXPECT_EQ(p[kLeft + kContent - 1], 'z');
  for (int i = kLeft + kContent; i < kLen; ++i) EXPECT_EQ(p[i], ' ') << i;
}

}  // namespace
