/*
 * Builds and runs randomized stress calls against a module. make_mix draws CallRecipe values from
 * a seeded Mersenne Twister, choosing function, value, name, argument count, width, decimals,
 * result area size and kind, and mode. MixRunner builds one Call per recipe up front. run(k) then
 * clears that call's status, takes a cached result area and dispatches to the module's function.
 * It collects the status, the marked argument, the length and text, the number's bits, the handles
 * added, and whether scratch came back to its mark. The describe overloads print a recipe or a
 * result on one line.
 */
#include "tests/stress/call_mix.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string_view>

namespace stress {
namespace {

using Names = std::vector<std::string_view>;

// Names per function: ones the engine resolves, with widths, decimals and
// alignment suffixes, and ones it refuses (unknown, "$" on a numeric one,
// width or decimals out of range).
const Names& names_for(Function f) {
  static const Names kReadText = {"$F",      "$CHAR8.",  "$HEX",    "$hex6.",   "$OCTAL",
                                  "$BINARY", "$BASE64X", "$PHEX4.", "$CB",      "$F5",
                                  "HEX",     "$NOSUCH",  "$F.2",    "$PHEX20.", " $char3."};
  static const Names kReadNumber = {"F",  "F8.2",      "E",    "HEX8.", "f10.",
                                    "$F", "NOSUCH12.", "F40.", "",      "  e12.3"};
  static const Names kFormatText = {"$F",     "$CHAR10.",  "$UPCASE",  "$HEX8.",  "$HEX",
                                    "$OCTAL", "$BINARY16", "$BASE64X", "$F10.-R", "$char20.-c",
                                    "$F8-l",  "$HEX.-r",   "$UNKNOWN", "$F0.",    "CHAR6"};
  static const Names kFormatNumber = {"F8.2",   "E12.",  "Z6",      "HEX8", "F",
                                      "F8.2-L", "z10-c", "E10.3-r", "F4.5", "$F"};
  switch (f) {
    case Function::kReadText:
      return kReadText;
    case Function::kReadNumber:
      return kReadNumber;
    case Function::kFormatText:
      return kFormatText;
    // Any other function, kFormatNumber among them, gets the number-format names.
    default:
      return kFormatNumber;
  }
}

const std::vector<std::string>& text_values() {
  // The values cover empty text, blanks at either end, bytes above 127 and a 302-byte string, for
  // text and numeric reads alike.
  static const std::vector<std::string> kValues = {"",
                                                   "A",
                                                   "AB",
                                                   "hello world",
                                                   "  padded  ",
                                                   "00FF7A",
                                                   " 0f1e ",
                                                   "01234567",
                                                   "0101 1100",
                                                   "SGVsbG8=",
                                                   "123.45",
                                                   "-42",
                                                   "1e5",
                                                   " 7 ",
                                                   "abc",
                                                   "\x01\xff\x80",
                                                   "12345678901234567890",
                                                   std::string(300, 'x') + "  ",
                                                   "F0F1F2",
                                                   "  3.25E-2"};
  return kValues;
}

// Includes -0.0, NaN and infinity alongside ordinary values.
constexpr std::array kNumbers = {0.0,
                                 -0.0,
                                 1.5,
                                 -123.456,
                                 1e10,
                                 3.14159,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 42.0};
// Drawn for one width in three: negative, fractional, very large and NaN widths.
constexpr std::array kWidths = {-1.0, -3.0, 7.9, 40000.0, std::numeric_limits<double>::quiet_NaN()};
constexpr std::array<int64_t, 6> kMaxlens = {0, 3, 16, 100, 32767, 70000};

template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  // The index is drawn uniformly from 0 to size - 1.
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

template <class T, size_t N>
T pick(std::mt19937& rng, const std::array<T, N>& from) {
  return from[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

int roll(std::mt19937& rng, int below) {
  // Uniform integer in [0, below); for example, roll(rng, 4) gives 0 to 3.
  return std::uniform_int_distribution<int>(0, below - 1)(rng);
}

}  // namespace

std::vector<CallRecipe> make_mix(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<CallRecipe> mix;
  mix.reserve(count);
  // Fields are drawn in a fixed order from one generator. On the same standard library, a given
  // seed and count yield the same recipes, and reordering the draws changes every later recipe.
  for (size_t i = 0; i < count; ++i) {
    CallRecipe r{};
    r.function = static_cast<Function>(roll(rng, 4));
    r.value = pick(rng, text_values());
    r.number = pick(rng, kNumbers);
    r.name = std::string(pick(rng, names_for(r.function)));
    // Of seven equally likely entries, one gives 1 argument, three give 2, two give 3 and one
    // gives 4.
    r.nargs = std::array{1, 2, 2, 2, 3, 3, 4}[static_cast<size_t>(roll(rng, 7))];
    r.width_null = roll(rng, 8) == 0;
    // One width in three comes from kWidths; the rest are integers 0 to 40.
    r.width = roll(rng, 3) == 0 ? pick(rng, kWidths) : roll(rng, 41);
    // One call in four gets decimals -1; the others get 0 to 5.
    r.decimals = roll(rng, 4) == 0 ? -1.0 : roll(rng, 6);
    r.maxlen = pick(rng, kMaxlens);
    r.pooled = roll(rng, 2) == 0;
    // One call in five gets a blank mode.
    r.mode = roll(rng, 5) == 0 ? ' ' : kModeRelease;
    mix.push_back(std::move(r));
  }
  return mix;
}

namespace {

std::unique_ptr<devhost::Call> make_call(const CallRecipe& r) {
  auto call = std::make_unique<devhost::Call>();
  // Only kFormatNumber gets a numeric first argument; the other functions take text.
  if (r.function == Function::kFormatNumber) {
    call->number_value(r.number);
  } else {
    call->text_value(r.value);
  }
  call->name(r.name);
  // Width is built only for 3 or 4 arguments, and decimals only for 4. With nargs 1 the name slot
  // is still built, and the nargs call below hides it by setting the count.
  if (r.nargs >= 3) {
    if (r.width_null) {
      call->width_null();
    } else {
      call->width(r.width);
    }
  }
  if (r.nargs == 4) call->decimals(r.decimals);
  call->nargs(r.nargs);
  call->mode(r.mode);
  return call;
}

}  // namespace

MixRunner::MixRunner(const devhost::Module& module, devhost::Task& task,
                     const std::vector<CallRecipe>& mix)
    : module_(module), task_(task), mix_(mix) {
  // Calls are built once, so each run reuses the same Call; run clears its status first.
  calls_.reserve(mix.size());
  for (const CallRecipe& r : mix) calls_.push_back(make_call(r));
}

MixRunner::~MixRunner() = default;

devhost::ResultArea& MixRunner::area_for(const CallRecipe& r) {
  // One area per (maxlen, pooled) pair, created on first use and shared by every recipe with that
  // pair.
  auto& area = areas_[{r.maxlen, r.pooled}];
  if (!area) {
    if (r.pooled) {
      area = std::make_unique<devhost::ResultArea>(
          devhost::Pooled{r.maxlen, std::min<int64_t>(r.maxlen, 16)});
    } else {
      area = std::make_unique<devhost::ResultArea>(devhost::Fixed{r.maxlen});
    }
  }
  // Reset on every reuse, so a length left by the previous call is not read as this call's.
  area->reset_len();
  return *area;
}

CallResult MixRunner::run(size_t k) {
  const CallRecipe& r = mix_[k];
  devhost::Call& call = *calls_[k];
  // Otherwise invalid flags set by an earlier run of this Call would still show in marked.
  call.clear_status();
  devhost::ResultArea& area = area_for(r);
  // read_number writes here. If the module leaves it untouched, its bits show the start value
  // -1.25.
  double number = -1.25;
  // Captured before the call so the scratch mark and handle count can be compared afterwards.
  void* mark = task_.scratch().mark();
  const int handles = task_.live_handles();

  CallResult out;
  switch (r.function) {
    case Function::kReadText:
      out.status = module_.read_text(call.get(), area.record());
      break;
    case Function::kReadNumber:
      out.status = module_.read_number(call.get(), &number);
      break;
    case Function::kFormatText:
      out.status = module_.format_text(call.get(), area.record());
      break;
    case Function::kFormatNumber:
      out.status = module_.format_number(call.get(), area.record());
      break;
  }
  out.marked = call.marked();
  // The raw len the module reported, before text() bounds it.
  out.len = area.record()->len;
  // text() throws ResultError when the module's len or maxlen does not fit the area, and run does
  // not catch it.
  out.text = std::string(area.text());
  // Bits rather than the double, so NaN and -0.0 compare exactly.
  out.number_bits = std::bit_cast<uint64_t>(number);
  out.handles_added = task_.live_handles() - handles;
  out.scratch_at_mark = task_.scratch().at_mark(mark);
  return out;
}

std::string describe(const CallRecipe& r) {
  std::ostringstream s;
  // The function prints as its integer value, and a null width as the word null.
  s << "function " << static_cast<int>(r.function) << " value \"" << r.value << "\" number "
    << r.number << " name \"" << r.name << "\" nargs " << r.nargs << " width "
    << (r.width_null ? std::string("null") : std::to_string(r.width)) << " decimals " << r.decimals
    << " maxlen " << r.maxlen << (r.pooled ? " pooled" : " fixed") << " mode '" << r.mode << "'";
  return s.str();
}

std::string describe(const CallResult& r) {
  std::ostringstream s;
  // Number bits print in hex. The scratch note appears only when the arena did not return to its
  // mark.
  s << "status " << r.status << " marked " << r.marked << " len " << r.len << " text \"" << r.text
    << "\" number bits " << std::hex << r.number_bits << std::dec << " handles added "
    << r.handles_added << (r.scratch_at_mark ? "" : " scratch NOT at mark");
  return s.str();
}

}  // namespace stress
