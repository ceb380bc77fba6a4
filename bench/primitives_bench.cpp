// The blank-padded text primitives against plain loops and the C library.
//
//   wzstrip  texts of 8, 17, 64 and 4096 bytes: "abc" and a blank tail,
//            placed 3 bytes past an aligned address; against a backward byte loop
//   vzmp     the same sizes, separate source and target; against memmove
//   wzstjls  centring a 64-byte text (refreshed each time); right-justifying
//            "abc" in 10 bytes; a mix of short texts, 1 to 16 bytes, in every
//            mode; each against plain loops
//   wztxxlt  upper-casing 43 bytes in place through the host's table; against
//            a plain table loop
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench/ratio_report.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/tables.h"
#include "module/exports.h"

namespace {

constexpr int kOffset = 3;  // the text starts off an 8-byte boundary
constexpr std::array kSizes = {8, 17, 64, 4096};

// A text of `len` bytes, "abc" then blanks, kOffset bytes into its buffer.
struct BlankTailed {
  explicit BlankTailed(int len) : buf(static_cast<size_t>(len) + 16, ' ') {
    std::memcpy(text(), "abc", len < 3 ? len : 3);
  }
  char* text() { return buf.data() + kOffset; }
  std::vector<char> buf;
};

__attribute__((noinline)) int byte_loop_strip(const char* text, int len) {
  while (len > 0 && text[len - 1] == ' ') --len;
  return len;
}

void BM_Wzstrip(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  BlankTailed t(len);
  char* text = t.text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(wzstrip(text, len));
  }
  state.SetBytesProcessed(state.iterations() * len);
}

void BM_ByteLoopStrip(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  BlankTailed t(len);
  char* text = t.text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(byte_loop_strip(text, len));
  }
  state.SetBytesProcessed(state.iterations() * len);
}

// Source and target of the move benchmarks: the same addresses for vzmp and
// memmove, 64-byte aligned, and 128 bytes apart modulo 4096 so that no load
// aliases a store of the same page offset.
struct MoveBuffers {
  MoveBuffers() { std::memset(src(), 'x', kMax); }
  char* src() { return arena.data(); }
  char* dst() { return arena.data() + kMax + 128; }
  static constexpr size_t kMax = 4096;
  alignas(64) std::array<char, 2 * kMax + 128> arena{};
};

MoveBuffers& move_buffers() {
  static auto* buffers = new MoveBuffers();
  return *buffers;
}

void BM_Vzmp(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  MoveBuffers& b = move_buffers();
  for (auto _ : state) {
    char* d = b.dst();
    benchmark::DoNotOptimize(d);
    vzmp(b.src(), len, d, len);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * len);
}

void BM_Memmove(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  MoveBuffers& b = move_buffers();
  for (auto _ : state) {
    char* d = b.dst();
    benchmark::DoNotOptimize(d);
    std::memmove(d, b.src(), static_cast<size_t>(len));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * len);
}

// Two leading blanks, 20 bytes of words, then blanks to 64 bytes.
constexpr char kJustifyText[] = "  ab cd ef gh ij kl mn                                          ";
constexpr int kJustifyLen = 64;
static_assert(sizeof kJustifyText == kJustifyLen + 1);

// Plain loops for any mode: the content found byte by byte, then memmove and
// memset.
__attribute__((noinline)) void plain_justify(char* text, int len, int mode) {
  int s = 0;
  while (s < len && text[s] == ' ') ++s;
  if (s == len) return;
  int e = len;
  while (text[e - 1] == ' ') --e;
  const int t = e - s;
  int at = s;
  if ((mode & ~0x20) == 'L') at = 0;
  if ((mode & ~0x20) == 'R') at = len - t;
  if ((mode & ~0x20) == 'C') at = (len - t) / 2;
  if (at == s) return;
  std::memmove(text + at, text + s, static_cast<size_t>(t));
  if (at < s) {
    std::memset(text + at + t, ' ', static_cast<size_t>(s - at));
  } else {
    std::memset(text + s, ' ', static_cast<size_t>(at - s));
  }
}

// Justifies a fresh copy of the model text in each iteration.
template <class Justify>
void run_on_copy(benchmark::State& state, const char* model, int len, Justify justify) {
  char text[kJustifyLen];
  for (auto _ : state) {
    std::memcpy(text, model, static_cast<size_t>(len));
    justify(text, len);
    benchmark::DoNotOptimize(text);
  }
}

void BM_WzstjlsCentre(benchmark::State& state) {
  int trimmed = 0;
  int start = 0;
  run_on_copy(state, kJustifyText, kJustifyLen, [&](char* text, int len) {
    wzstjls(text, len, 'c', &trimmed, &start);
    benchmark::DoNotOptimize(start);
  });
}

void BM_PlainCentre(benchmark::State& state) {
  run_on_copy(state, kJustifyText, kJustifyLen,
              [](char* text, int len) { plain_justify(text, len, 'c'); });
}

// The function routines' case: "abc" right-justified in a 10-byte result.
constexpr char kRightText[] = "abc       ";
constexpr int kRightLen = 10;

void BM_WzstjlsRight10(benchmark::State& state) {
  run_on_copy(state, kRightText, kRightLen,
              [](char* text, int len) { wzstjls(text, len, 'r', nullptr, nullptr); });
}

void BM_PlainRight10(benchmark::State& state) {
  run_on_copy(state, kRightText, kRightLen,
              [](char* text, int len) { plain_justify(text, len, 'r'); });
}

// Short texts of 1 to 16 bytes, each with its content at the start, at the
// end, inside, filling it and absent, in the modes l, r, c and n: one
// iteration justifies a fresh copy of each.
struct ShortCase {
  char text[16];
  int len;
  int mode;
};

constexpr std::array<int, 4> kShortModes = {'l', 'r', 'c', 'n'};

std::vector<ShortCase> short_cases() {
  std::vector<ShortCase> cases;
  for (int len = 1; len <= 16; ++len) {
    for (int shape = 0; shape < 5; ++shape) {
      for (int mode : kShortModes) {
        ShortCase c{};
        std::memset(c.text, ' ', sizeof c.text);
        const int t = shape == 3 ? len : shape == 4 ? 0 : (len + 2) / 3;
        const int s = shape == 1 ? len - t : shape == 2 ? (len - t) / 2 : 0;
        for (int i = 0; i < t; ++i) c.text[s + i] = static_cast<char>('a' + i);
        c.len = len;
        c.mode = mode;
        cases.push_back(c);
      }
    }
  }
  return cases;
}

template <class Justify>
void run_short_mix(benchmark::State& state, Justify justify) {
  const std::vector<ShortCase> cases = short_cases();
  char text[16];
  for (auto _ : state) {
    for (const ShortCase& c : cases) {
      std::memcpy(text, c.text, sizeof text);
      justify(text, c.len, c.mode);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cases.size()));
}

void BM_WzstjlsShortMix(benchmark::State& state) {
  run_short_mix(state, [](char* text, int len, int mode) {
    int trimmed = 0;
    int start = 0;
    wzstjls(text, len, mode, &trimmed, &start);
    benchmark::DoNotOptimize(trimmed);
    benchmark::DoNotOptimize(start);
  });
}

void BM_PlainShortMix(benchmark::State& state) { run_short_mix(state, plain_justify); }

constexpr int kNameLen = 43;
constexpr char kName[] = "abc12.3 with a lower-case tail of 43 bytes.";
static_assert(sizeof kName == kNameLen + 1);

__attribute__((noinline)) void plain_translate(const uint8_t* table, char* text, int len) {
  auto* p = reinterpret_cast<unsigned char*>(text);
  for (int i = 0; i < len; ++i) p[i] = table[p[i]];
}

// The module reaches the host's tables through the GCB that mcn_main anchors.
devhost::Host& host() {
  static devhost::Host* h = [] {
    auto* made = new devhost::Host();
    mcn_main(made->gcb(), made->pidb());
    return made;
  }();
  return *h;
}

void BM_WztxxltTable(benchmark::State& state) {
  host();
  char name[kNameLen];
  std::memcpy(name, kName, kNameLen);
  for (auto _ : state) {
    benchmark::DoNotOptimize(wztxxlt(2, name, name, kNameLen));
    benchmark::ClobberMemory();
  }
}

void BM_PlainTranslate(benchmark::State& state) {
  const uint8_t* table = devhost::table(devhost::Translation::kUpper).data();
  char name[kNameLen];
  std::memcpy(name, kName, kNameLen);
  for (auto _ : state) {
    plain_translate(table, name, kNameLen);
    benchmark::ClobberMemory();
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) b->Arg(n);
}

BENCHMARK(BM_Wzstrip)->Apply(sizes);
BENCHMARK(BM_ByteLoopStrip)->Apply(sizes);
BENCHMARK(BM_Vzmp)->Apply(sizes);
BENCHMARK(BM_Memmove)->Apply(sizes);
BENCHMARK(BM_WzstjlsCentre);
BENCHMARK(BM_PlainCentre);
BENCHMARK(BM_WzstjlsRight10);
BENCHMARK(BM_PlainRight10);
BENCHMARK(BM_WzstjlsShortMix);
BENCHMARK(BM_PlainShortMix);
BENCHMARK(BM_WztxxltTable);
BENCHMARK(BM_PlainTranslate);

std::vector<bench::Ratio> ratios() {
  std::vector<bench::Ratio> out;
  for (int n : kSizes) {
    const std::string size = std::to_string(n);
    bench::Ratio r{"byte loop / wzstrip, " + size + " bytes", "BM_ByteLoopStrip/" + size,
                   "BM_Wzstrip/" + size, std::nullopt, std::nullopt};
    if (n == 4096) r.at_least = 4.0;
    out.push_back(r);
  }
  for (int n : kSizes) {
    const std::string size = std::to_string(n);
    bench::Ratio r{"vzmp / memmove, " + size + " bytes", "BM_Vzmp/" + size, "BM_Memmove/" + size,
                   std::nullopt, std::nullopt};
    if (n >= 64) r.at_most = 1.10;
    out.push_back(r);
  }
  out.push_back({"wzstjls / plain loops, centring 64 bytes", "BM_WzstjlsCentre", "BM_PlainCentre",
                 std::nullopt, std::nullopt});
  out.push_back({"wzstjls / plain loops, \"abc\" right in 10 bytes", "BM_WzstjlsRight10",
                 "BM_PlainRight10", std::nullopt, std::nullopt});
  out.push_back({"wzstjls / plain loops, short mix (1 to 16 bytes)", "BM_WzstjlsShortMix",
                 "BM_PlainShortMix", std::nullopt, std::nullopt});
  out.push_back({"wztxxlt / plain loop, 43 bytes", "BM_WztxxltTable", "BM_PlainTranslate",
                 std::nullopt, std::nullopt});
  return out;
}

}  // namespace

int main(int argc, char** argv) { return bench::run_and_report(argc, argv, ratios()); }
