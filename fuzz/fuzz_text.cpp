// Differential fuzzing of the blank-padded text primitives against plain
// reference implementations. Every text lies in a block of exactly its size,
// so a read or write outside it is caught, and every routine's result and
// every byte it may change are compared with the reference.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devhost/runtime/tables.h"
#include "fuzz/fuzz_support.h"
#include "host/status.h"
#include "module/exports.h"
#include "tests/support/text_reference.h"

namespace {

using fuzz::check;
using fuzz::ExactBytes;

constexpr size_t kMaxText = 300;

// --- one case per routine -------------------------------------------------

void strip_case(FuzzedDataProvider& in) {
  if (in.ConsumeBool() && in.ConsumeBool()) {
    const int len = -in.ConsumeIntegralInRange<int>(1, 1 << 20);
    ExactBytes none(nullptr, 0);
    check(wzstrip(none.data(), len) == len, "wzstrip: a negative length comes back unchanged");
    return;
  }
  const auto offset = in.ConsumeIntegralInRange<size_t>(0, 7);
  std::vector<uint8_t> bytes = fuzz::text_bytes(in, kMaxText);
  // Long blank tails reach the word scan; the byte before them decides where it stops.
  if (in.ConsumeBool()) bytes.resize(bytes.size() + in.ConsumeIntegralInRange<size_t>(0, 64), ' ');
  const ExactBytes text(bytes, offset);
  const int got = wzstrip(text.data(), text.size());
  check(got == textref::strip(text.str()), "wzstrip differs from the reference",
        "text " + fuzz::hex(text.data(), bytes.size()) + " at offset " + std::to_string(offset) +
            ": got " + std::to_string(got));
}

void justify_case(FuzzedDataProvider& in) {
  static constexpr std::array<int, 10> kModes = {'L', 'R', 'C', 'l', 'r', 'c', 'n', 'N', 'x', 0};
  const int mode = in.ConsumeBool() ? in.PickValueInArray(kModes) : in.ConsumeIntegral<int>();
  const int which = in.ConsumeIntegralInRange<int>(0, 3);  // which result addresses are given
  const bool negative = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  ExactBytes text(fuzz::text_bytes(in, kMaxText), in.ConsumeIntegralInRange<size_t>(0, 7));
  const std::string before = text.str();
  const auto trimmed = std::make_unique<int>(-99);
  const auto start = std::make_unique<int>(-99);
  int* trimmed_at = (which & 1) != 0 ? trimmed.get() : nullptr;
  int* start_at = (which & 2) != 0 ? start.get() : nullptr;

  if (negative) {
    // Treated as an empty text: nothing read or written, zeros stored.
    wzstjls(text.data(), -1 - text.size(), mode, trimmed_at, start_at);
    check(text.str() == before, "wzstjls changed a text of negative length");
    check(!trimmed_at || *trimmed == 0, "wzstjls: negative length, trimmed length not 0");
    check(!start_at || *start == 0, "wzstjls: negative length, start not 0");
    return;
  }
  wzstjls(text.data(), text.size(), mode, trimmed_at, start_at);
  const textref::Justified want = textref::justify(before, mode);
  const std::string detail = "text " + fuzz::hex(before.data(), before.size()) + " mode " +
                             std::to_string(mode) + " -> " + fuzz::hex(text.data(), before.size());
  check(text.str() == want.text, "wzstjls text differs from the reference", detail);
  check(!trimmed_at || *trimmed == want.trimmed, "wzstjls trimmed length differs", detail);
  check(!start_at || *start == want.start, "wzstjls start differs", detail);
  check(trimmed_at || *trimmed == -99, "wzstjls wrote a result it was given no address for");
  check(start_at || *start == -99, "wzstjls wrote a result it was given no address for");
}

// Moves within one buffer (source and target may overlap either way) or
// between two, and compares the whole buffer with the reference, so a write
// outside the target shows as well.
void move_case(FuzzedDataProvider& in) {
  const bool shared = in.ConsumeBool();
  std::vector<uint8_t> bytes = fuzz::text_bytes(in, kMaxText);
  const int size = static_cast<int>(bytes.size());
  int srclen = in.ConsumeIntegralInRange<int>(0, size);
  int dstlen = in.ConsumeIntegralInRange<int>(0, shared ? size : static_cast<int>(kMaxText));
  const int src_at = in.ConsumeIntegralInRange<int>(0, size - srclen);
  const int dst_at = shared ? in.ConsumeIntegralInRange<int>(0, size - dstlen) : 0;
  const bool null_source = srclen == 0 && in.ConsumeBool();
  // A negative length acts as 0: the source is not read, the target is not written.
  const int negative = in.ConsumeIntegralInRange<int>(0, 7);
  const int src_arg = negative == 1 ? -1 - srclen : srclen;
  const int dst_arg = negative == 2 ? -1 - dstlen : dstlen;
  if (negative == 1) srclen = 0;
  if (negative == 2) dstlen = 0;

  ExactBytes buf(bytes, in.ConsumeIntegralInRange<size_t>(0, 7));
  ExactBytes other(std::vector<uint8_t>(static_cast<size_t>(shared ? 0 : dstlen), 0xEE));
  char* src = null_source ? nullptr : buf.data() + src_at;
  char* dst = shared ? buf.data() + dst_at : other.data();

  std::string want_buf = buf.str();
  std::string want_dst = other.str();
  if (shared) {
    textref::move(want_buf.data() + src_at, srclen, want_buf.data() + dst_at, dstlen);
  } else {
    textref::move(want_buf.data() + src_at, srclen, want_dst.data(), dstlen);
  }

  vzmp(src, src_arg, dst, dst_arg);
  const std::string detail = "buffer " + fuzz::hex(bytes.data(), bytes.size()) + " src " +
                             std::to_string(src_at) + "+" + std::to_string(src_arg) + " dst " +
                             std::to_string(dst_at) + "+" + std::to_string(dst_arg) +
                             (shared ? " shared" : " separate");
  check(buf.str() == want_buf, "vzmp: buffer differs from the reference", detail);
  if (!shared) check(other.str() == want_dst, "vzmp: target differs from the reference", detail);
}

void all_equal_case(FuzzedDataProvider& in) {
  static constexpr std::array<int, 7> kOdd = {-1, 256, 0x120, -224, INT32_MIN, INT32_MAX, 0};
  const int ch =
      in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 255) : in.PickValueInArray(kOdd);
  std::vector<uint8_t> bytes = fuzz::text_bytes(in, kMaxText);
  if (in.ConsumeBool()) bytes.assign(bytes.size(), static_cast<uint8_t>(ch));
  const ExactBytes text(bytes, in.ConsumeIntegralInRange<size_t>(0, 7));
  const int64_t n =
      in.ConsumeBool() ? text.size() : -in.ConsumeIntegralInRange<int64_t>(0, INT64_MAX);
  int want = 1;
  for (int64_t i = 0; i < n; ++i) {
    if (bytes[static_cast<size_t>(i)] != ch) want = 0;
  }
  check(vzatl(ch, text.data(), n) == want, "vzatl differs from the reference",
        "ch " + std::to_string(ch) + " n " + std::to_string(n) + " text " +
            fuzz::hex(bytes.data(), bytes.size()));
}

void position_case(FuzzedDataProvider& in) {
  const auto byte = in.ConsumeIntegral<uint8_t>();
  // The caller may hand the byte over as an unsigned value or sign-extended from a char.
  const int ch = in.ConsumeBool() ? byte : static_cast<signed char>(byte);
  const bool null_text = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  const ExactBytes text(fuzz::text_bytes(in, kMaxText), in.ConsumeIntegralInRange<size_t>(0, 7));
  // A null text is not read whatever its length.
  const int len = null_text          ? in.ConsumeIntegral<int>()
                  : in.ConsumeBool() ? text.size()
                                     : in.ConsumeIntegralInRange<int>(-300, text.size());
  const int got = wzstpos(null_text ? nullptr : text.data(), len, ch);
  int want = -1;
  if (!null_text) {
    for (int i = 0; i < len && want < 0; ++i) {
      if (static_cast<uint8_t>(text.data()[i]) == byte) want = i;
    }
  }
  check(got == want, "wzstpos differs from the reference",
        "ch " + std::to_string(ch) + " len " + std::to_string(len) + " text " +
            fuzz::hex(text.data(), static_cast<size_t>(text.size())) + ": got " +
            std::to_string(got));
}

// The host's translation tables and the locale record, as the module finds
// them through its GCB. The routine path (useroutines set) is only taken
// with indexes it refuses or that always use the table.
struct TableHost {
  GCB gcb{};
  LOCALE locale{};
  LOCALESTATE state{};
  std::array<const uint8_t*, 7> tables{};

  TableHost() {
    for (int i = 0; i < devhost::kTranslations; ++i) {
      tables[static_cast<size_t>(i) + 2] =
          devhost::table(static_cast<devhost::Translation>(i)).data();
    }
    gcb.locale = &locale;
    gcb.xlttabs = tables.data();
    mcn_main(&gcb, nullptr);
  }
};

void translate_case(FuzzedDataProvider& in) {
  static TableHost host;
  const int index = in.ConsumeIntegralInRange<int>(-3, 6);
  const int locale = in.ConsumeIntegralInRange<int>(0, 2);  // no state, useroutines 0 or 1
  host.state.useroutines = locale == 2 ? 1 : 0;
  host.locale.state = locale == 0 ? nullptr : &host.state;
  if (locale == 2 && index >= 0 && index < 4)
    return;  // would reach host routines: not this target's
  const bool in_place = in.ConsumeBool();
  ExactBytes src(fuzz::text_bytes(in, kMaxText), in.ConsumeIntegralInRange<size_t>(0, 7));
  const int len = in.ConsumeIntegralInRange<int>(-3, src.size());
  ExactBytes separate(std::vector<uint8_t>(static_cast<size_t>(src.size()), 0xEE));
  char* dst = in_place ? src.data() : separate.data();
  const std::string source = src.str();
  std::string want = in_place ? source : separate.str();
  const bool refused = index < 0 || index > 4;
  if (!refused && len > 0) {
    want.replace(0, static_cast<size_t>(len),
                 textref::translate(index, source.substr(0, static_cast<size_t>(len))));
  }
  const int rc = wztxxlt(index, src.data(), dst, len);
  const std::string detail = "index " + std::to_string(index) + " len " + std::to_string(len) +
                             " text " + fuzz::hex(source.data(), source.size());
  check(rc == (refused ? RC_WZ_BADINDEX : 0), "wztxxlt status", detail);
  check((in_place ? src.str() : separate.str()) == want, "wztxxlt target differs", detail);
  if (!in_place) check(src.str() == source, "wztxxlt changed its source", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      strip_case(in);
      break;
    case 1:
      justify_case(in);
      break;
    case 2:
      move_case(in);
      break;
    case 3:
      all_equal_case(in);
      break;
    case 4:
      position_case(in);
      break;
    default:
      translate_case(in);
      break;
  }
  return 0;
}
