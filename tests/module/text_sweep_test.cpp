// The exported text routines against byte-by-byte references, for every
// length from 0 to 140 (past every piece size of the short moves and of the
// word scans) and every alignment from 0 to 15, with content whose bytes
// differ from their neighbours, so that a skipped, shifted or repeated byte
// shows. Each call works in a buffer that holds other bytes around the range;
// after a routine that writes, the whole buffer is checked, so a write outside
// the range shows too. Around the texts that are scanned lie bytes that would
// change the answer, so a read past either end shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "devhost/runtime/host.h"
#include "module/exports.h"
#include "tests/module/guarded.h"
#include "tests/support/text_reference.h"
#include "text/justify.h"

namespace {

constexpr int kMaxLen = 140;
constexpr int kAligns = 16;
constexpr size_t kBuffer = 512;
// Texts up to these lengths are also placed against inaccessible pages, so
// that a read or write outside them crashes.
constexpr int kGuardedJustify = 20;  // past the 4-, 8- and 16-byte pieces of short texts
constexpr int kGuardedStrip = 40;

// Byte i of a run that starts at seed: no byte equals the one before it, and
// none of the 140 is a blank unless `blanks` lets every fifth one be.
unsigned char varied(int i, int seed, bool blanks = false) {
  if (blanks && (i + seed) % 5 == 2) return ' ';
  const int v = (i * 7 + seed * 13) % 223 + 33;  // 33..255
  return static_cast<unsigned char>(v);
}

// Non-blank bytes to fill buffers from, at an offset chosen by a seed.
struct Filler {
  unsigned char bytes[2 * kBuffer];
  Filler() {
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = varied(static_cast<int>(i), 101);
  }
};
const Filler kFiller;

// A 64-byte aligned buffer filled with bytes that no routine writes.
struct Buffer {
  alignas(64) unsigned char b[kBuffer];
  explicit Buffer(int seed) {
    memcpy(b, kFiller.bytes + static_cast<size_t>(seed) % kBuffer, kBuffer);
  }
};

// Equal buffers; else a failure that says where they first differ.
testing::AssertionResult same(const Buffer& got, const Buffer& want) {
  if (memcmp(got.b, want.b, kBuffer) == 0) return testing::AssertionSuccess();
  size_t i = 0;
  while (got.b[i] == want.b[i]) ++i;
  return testing::AssertionFailure()
         << "byte " << i << " is " << int{got.b[i]} << ", not " << int{want.b[i]};
}

// Separate source and target at every pair of alignments: copies of every
// length, cut copies, and pads of several lengths after each copy.
TEST(TextSweep, VzmpCopiesAndPadsAtEveryAlignment) {
  for (int n = 0; n <= kMaxLen; ++n) {
    for (int sa = 0; sa < kAligns; ++sa) {
      for (int da = 0; da < kAligns; ++da) {
        const int shapes[][2] = {{n, n}, {n, n + 1 + n % 7}, {n + 5, n}};
        for (const auto& shape : shapes) {
          Buffer src(n + sa);
          Buffer dst(n + da + 1);
          Buffer want = dst;
          textref::move(src.b + sa, shape[0], want.b + da, shape[1]);
          const Buffer src_before = src;
          vzmp(src.b + sa, shape[0], dst.b + da, shape[1]);
          ASSERT_TRUE(same(dst, want)) << "srclen " << shape[0] << " dstlen " << shape[1]
                                       << " alignments " << sa << ' ' << da;
          ASSERT_TRUE(same(src, src_before));
        }
      }
    }
  }
}

// Pads of every length 0..140 after no copy and after copies that end in
// each piece size, at every target alignment; a negative source length
// copies nothing.
TEST(TextSweep, VzmpPadsOfEveryLength) {
  for (const int srclen : {-1, 0, 1, 3, 4, 7, 8, 15, 16, 17, 32, 33, 48, 49, 64, 65, 100}) {
    for (int pad = 0; pad <= kMaxLen; ++pad) {
      for (int da = 0; da < kAligns; ++da) {
        Buffer mem(pad + da);
        Buffer want = mem;
        const size_t src = 300;
        const size_t dst = 64 + static_cast<size_t>(da);
        const int dstlen = (srclen > 0 ? srclen : 0) + pad;
        textref::move(want.b + src, srclen, want.b + dst, dstlen);
        vzmp(mem.b + src, srclen, mem.b + dst, dstlen);
        ASSERT_TRUE(same(mem, want))
            << "srclen " << srclen << " pad " << pad << " alignment " << da;
      }
    }
  }
}

// Source and target in one buffer, the target before or after the source by
// 1 to 20 bytes and by about half and all of the length, either way; with and
// without a pad that runs over the source.
TEST(TextSweep, VzmpOverlappingRangesEitherWay) {
  for (int n = 1; n <= kMaxLen; ++n) {
    std::vector<int> shifts;
    for (int d = 1; d <= 20; ++d) shifts.push_back(d);
    for (const int d : {n / 2, n - 1, n}) {
      if (d > 20) shifts.push_back(d);
    }
    for (int a = 0; a < kAligns; ++a) {
      for (const int d : shifts) {
        for (const int sign : {-1, 1}) {
          for (const int extra : {0, 3}) {
            Buffer mem(n + a + d);
            Buffer want = mem;
            const size_t src = 160 + static_cast<size_t>(a);
            const size_t dst = src + static_cast<size_t>(sign * d);
            textref::move(want.b + src, n, want.b + dst, n + extra);
            vzmp(mem.b + src, n, mem.b + dst, n + extra);
            ASSERT_TRUE(same(mem, want)) << "length " << n << " shift " << sign * d << " pad "
                                         << extra << " alignment " << a;
          }
        }
      }
    }
  }
}

// Starts and lengths of the content of the texts of len bytes that the
// justify sweep takes, (0, 0) for the blank text: every one up to
// kGuardedJustify bytes; beyond, starts and lengths around each piece size,
// content flush with the end and content with no or one trailing blank, so
// that the content moves by small and large distances both ways.
std::vector<std::pair<int, int>> justify_shapes(int len) {
  std::vector<std::pair<int, int>> shapes{{0, 0}};
  if (len <= kGuardedJustify) {
    for (int s = 0; s < len; ++s) {
      for (int t = 1; s + t <= len; ++t) shapes.emplace_back(s, t);
    }
    return shapes;
  }
  const int starts[] = {0, 1, 3, 8, 9, 16, 17, 33, 48, 64, 65};
  const int marks[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 48, 49, 63, 64, 65};
  for (const int s : starts) {
    for (const int t : marks) {
      if (t > 0 && s + t <= len) shapes.emplace_back(s, t);
    }
    if (s < len) shapes.emplace_back(s, len - s);          // no trailing blanks
    if (s + 1 < len) shapes.emplace_back(s, len - s - 1);  // one
  }
  for (const int t : marks) {
    if (t > 0 && t <= len) shapes.emplace_back(len - t, t);  // flush with the end
  }
  return shapes;
}

// A text of len bytes: leading blanks, content of t bytes at s that starts and
// ends with a non-blank byte and holds blanks and NULs inside, trailing blanks.
std::string justify_text(int len, int s, int t, int seed) {
  std::string text(static_cast<size_t>(len), ' ');
  for (int i = 0; i < t; ++i) {
    const bool inside = i > 0 && i < t - 1;
    const bool nul = inside && (i + seed) % 5 == 4;
    text[static_cast<size_t>(s) + static_cast<size_t>(i)] =
        nul ? '\0' : static_cast<char>(varied(i, seed, inside));
  }
  return text;
}

// The text between 32 blanks on either side.
std::string between_blanks(const std::string& text) {
  std::string window(32, ' ');
  window += text;
  window.append(32, ' ');
  return window;
}

// Every length 0..140 at every alignment, against the reference. Each
// alignment takes a mode, and half of them go through the copy without
// results. Each text lies between 32 blanks on either side, so that a read
// past either end finds blanks; the text with them is compared, and the rest
// of the buffer once a shape. The shorter texts go through wzstjls and the
// copy in every mode as well, at the start of a page after an inaccessible
// one and flush against one.
TEST(TextSweep, WzstjlsEveryLengthAndAlignment) {
  const char modes[] = {'L', 'R', 'C', 'n', 'l', 'r', 'c', 'x'};
  for (int len = 0; len <= kMaxLen; ++len) {
    for (const auto& [s, t] : justify_shapes(len)) {
      const int seed = len + s + t;
      const std::string text = justify_text(len, s, t, seed);
      textref::Justified want[8];
      for (int m = 0; m < 8; ++m) want[m] = textref::justify(text, modes[m]);
      const std::string before = between_blanks(text);
      Buffer mem(seed);
      for (int a = 0; a < kAligns; ++a) {
        const textref::Justified& w = want[a % 8];
        const char mode = modes[a % 8];
        unsigned char* window = mem.b + 32 + a;
        std::copy(before.begin(), before.end(), window);
        char* at = reinterpret_cast<char*>(window + 32);
        if (a < 8) {
          int start = -9;
          int trimmed = -9;
          wzstjls(at, len, mode, &trimmed, &start);
          ASSERT_EQ(start, w.start) << len << ' ' << s << ' ' << t << ' ' << mode << ' ' << a;
          ASSERT_EQ(trimmed, w.trimmed) << len << ' ' << s << ' ' << t << ' ' << mode << ' ' << a;
        } else {
          text::justify(at, len, mode);
        }
        ASSERT_EQ(memcmp(window, between_blanks(w.text).data(), before.size()), 0)
            << len << ' ' << s << ' ' << t << ' ' << mode << ' ' << a;
      }
      // Nothing outside the windows was written.
      const Buffer fresh(seed);
      const size_t tail = 32 + kAligns + before.size();
      ASSERT_EQ(memcmp(mem.b, fresh.b, 32), 0);
      ASSERT_EQ(memcmp(mem.b + tail, fresh.b + tail, kBuffer - tail), 0);
      for (int m = 0; len <= kGuardedJustify && m < 8; ++m) {
        for (const int offset : {0, Guarded::kFlushEnd}) {
          Guarded g(text, offset);
          int start = -9;
          int trimmed = -9;
          wzstjls(g.data(), len, modes[m], &trimmed, &start);
          ASSERT_EQ(g.str(), want[m].text) << len << ' ' << s << ' ' << t << ' ' << modes[m];
          ASSERT_EQ(start, want[m].start) << len << ' ' << s << ' ' << t << ' ' << modes[m];
          ASSERT_EQ(trimmed, want[m].trimmed) << len << ' ' << s << ' ' << t << ' ' << modes[m];
          Guarded quiet(text, offset);
          text::justify(quiet.data(), len, modes[m]);
          ASSERT_EQ(quiet.str(), want[m].text) << len << ' ' << s << ' ' << t << ' ' << modes[m];
        }
      }
    }
  }
}

// The last non-blank byte at every place (or none), after content with
// blanks inside, and a blank or a non-blank first byte; the shorter texts
// also flush against a guard page and at every offset from one up to 7.
TEST(TextSweep, WzstripEveryLengthAndAlignment) {
  for (int len = 0; len <= kMaxLen; ++len) {
    for (int last = -1; last < len; ++last) {
      for (const bool blank_head : {false, true}) {
        std::string text(static_cast<size_t>(len), ' ');
        for (int i = 0; i < last; ++i) text[i] = static_cast<char>(varied(i, len, true));
        if (last >= 0) text[last] = 'x';
        if (blank_head && last > 0) text[0] = ' ';
        const int want = textref::strip(text);
        for (int a = 0; a < kAligns; ++a) {
          Buffer mem(a);
          memset(mem.b + 48 + a, ' ', text.size() + 32);  // a read past either end finds blanks
          memcpy(mem.b + 64 + a, text.data(), text.size());
          ASSERT_EQ(wzstrip(reinterpret_cast<const char*>(mem.b + 64 + a), len), want)
              << "length " << len << " last " << last << " alignment " << a;
        }
        for (int offset = Guarded::kFlushEnd; len <= kGuardedStrip && offset < 8; ++offset) {
          Guarded g(text, offset);
          ASSERT_EQ(wzstrip(g.data(), len), want)
              << "length " << len << " last " << last << " guarded at " << offset;
        }
      }
    }
  }
}

// The byte sought first at every place (and again later), or nowhere; bytes
// above 0x7f and NUL are sought as well.
TEST(TextSweep, WzstposEveryLengthAndAlignment) {
  const unsigned char sought[] = {'x', 0xE9, 0x00, ' '};
  for (int len = 0; len <= kMaxLen; ++len) {
    for (int first = -1; first < len; ++first) {
      for (int a = 0; a < kAligns; ++a) {
        const unsigned char ch = sought[a % 4];
        Buffer mem(len + first);
        for (int i = 0; i < 64 + a; ++i) {
          if (mem.b[i] == ch) mem.b[i] = 'y';
        }
        unsigned char* text = mem.b + 64 + a;
        for (int i = 0; i < len; ++i) {
          text[i] = varied(i, len);
          if (text[i] == ch) text[i] = 'y';
        }
        if (first >= 0) text[first] = ch;
        if (first >= 0 && first + 9 < len) text[first + 9] = ch;
        if (first < 0) text[len] = ch;  // just past the end: not part of the text
        ASSERT_EQ(wzstpos(reinterpret_cast<const char*>(text), len, static_cast<char>(ch)), first)
            << "length " << len << " first " << first << " alignment " << a;
      }
    }
  }
}

// One byte that differs at every place, or none; the bytes just outside the
// text differ as well.
TEST(TextSweep, VzatlEveryLengthAndAlignment) {
  for (int len = 0; len <= kMaxLen; ++len) {
    for (int odd = -1; odd < len; ++odd) {
      for (int a = 0; a < kAligns; ++a) {
        const unsigned char ch = a % 2 == 0 ? ' ' : 0xFF;
        Buffer mem(a);
        unsigned char* text = mem.b + 64 + a;
        memset(text, ch, static_cast<size_t>(len));
        text[-1] = 'q';
        text[len] = 'q';
        if (odd >= 0) text[odd] = static_cast<unsigned char>(ch ^ 1);
        ASSERT_EQ(vzatl(ch, text, len), odd < 0 ? 1 : 0)
            << "length " << len << " odd " << odd << " alignment " << a;
      }
    }
  }
}

// Translation through the host's tables: runs of nine blanks and of nine
// other bytes, so that whole words of blanks begin at every place; in place
// and into a separate target, at every alignment of either. Index 0 maps the
// blank to another byte, so the word-at-a-time blank path shows.
TEST(TextSweep, WztxxltEveryLengthAndAlignment) {
  devhost::Host host;
  v_global_gcb_anchor = host.gcb();
  for (int index = 0; index <= 4; ++index) {
    for (int len = 0; len <= kMaxLen; ++len) {
      for (int a = 0; a < kAligns; ++a) {
        std::string text(static_cast<size_t>(len), ' ');
        for (int i = 0; i < len; ++i) {
          if ((i + a) / 9 % 2 == 1) text[i] = static_cast<char>(varied(i, len + a));
        }
        const std::string want = textref::translate(index, text);
        for (const bool in_place : {true, false}) {
          Buffer src(a);
          Buffer dst(a + 1);
          unsigned char* s = src.b + 64 + a;
          unsigned char* d = in_place ? s : dst.b + 64 + (a * 5) % kAligns;
          Buffer& target = in_place ? src : dst;
          std::copy(text.begin(), text.end(), s);
          Buffer expect = target;
          std::copy(want.begin(), want.end(), expect.b + (d - target.b));
          const Buffer src_before = src;
          ASSERT_EQ(
              wztxxlt(index, reinterpret_cast<const char*>(s), reinterpret_cast<char*>(d), len), 0);
          ASSERT_TRUE(same(target, expect)) << "index " << index << " length " << len
                                            << " alignment " << a << " in place " << in_place;
          if (!in_place) ASSERT_TRUE(same(src, src_before));
        }
      }
    }
  }
  v_global_gcb_anchor = nullptr;
}

}  // namespace
