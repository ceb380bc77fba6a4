// The parser's name handling with the point, the width digits and the
// alignment suffix at every position up to and past the 43-byte buffer,
// against a plain model of the rules: what znamsuf, wzrlchr and xfrname
// receive, and the alignment, width and decimals that come back.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace modtest {
namespace {

constexpr int kDefaultDecimals = 5;

// What the parser should hand the host for a name argument.
struct Expected {
  bool refused = false;               // a numeric name with a "$": no service is asked
  std::string split;                  // the name before the point, given to znamsuf
  std::optional<std::string> number;  // the buffer after the point, given to wzrlchr
  char align = 'n';
};

bool all_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The rules byte by byte: a name that starts with a blank loses its blanks at
// both ends; everything from the first "-" on is left out, and the byte after
// that "-" (anywhere in the argument) is the alignment; at most 43 bytes are
// kept, upper-cased; a character name gets a "$" in front (losing its 43rd
// byte), and a blank name becomes F; the point is looked for in the buffer.
Expected model(const std::string& arg, bool numeric) {
  Expected e;
  std::string text = arg;
  size_t offset = 0;
  if (!arg.empty() && arg[0] == ' ') {
    const size_t first = arg.find_first_not_of(' ');
    if (first == std::string::npos) {
      text.clear();
    } else {
      offset = first;
      text = arg.substr(first, arg.find_last_not_of(' ') + 1 - first);
    }
  }
  const size_t dash = text.find('-');
  std::string name = text.substr(0, std::min<size_t>(dash, kNameLen));
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (dash != std::string::npos && offset + dash + 1 < arg.size()) {
    e.align = arg[offset + dash + 1];
  }
  name.resize(kNameLen, ' ');
  if (numeric) {
    if (name[0] == '$') {
      e.refused = true;
      return e;
    }
    if (all_blank(name)) name[0] = 'F';
  } else if (name[0] != '$') {
    name = "$" + name.substr(0, kNameLen - 1);
    if (all_blank(name.substr(1))) name[1] = 'F';
  }
  const size_t point = name.find('.');
  if (point != std::string::npos) {
    e.number = name.substr(point + 1);
    e.split = name.substr(0, point);
  } else {
    e.split = name.substr(0, name.find_last_not_of(' ') + 1);
  }
  return e;
}

// The recording double's readings: the width is the first nine of the
// trailing digits, the decimals the digits after blanks and a sign.
std::optional<int> trailing_width(const std::string& split) {
  size_t cut = split.size();
  while (cut > 0 && isdigit(static_cast<unsigned char>(split[cut - 1])) != 0) --cut;
  if (cut == split.size()) return std::nullopt;
  return std::stoi(split.substr(cut, 9));
}

std::string base_of(const std::string& split) {
  size_t cut = split.size();
  while (cut > 0 && isdigit(static_cast<unsigned char>(split[cut - 1])) != 0) --cut;
  std::string base = split.substr(0, std::min<size_t>(cut, 32));
  return base.substr(0, base.find_last_not_of(' ') + 1);
}

int decimals_of(const std::optional<std::string>& number) {
  if (!number) return kDefaultDecimals;
  size_t i = number->find_first_not_of(' ');
  if (i == std::string::npos) return kDefaultDecimals;
  const bool minus = (*number)[i] == '-';
  if ((*number)[i] == '-' || (*number)[i] == '+') ++i;
  size_t end = i;
  while (end < number->size() && isdigit(static_cast<unsigned char>((*number)[end])) != 0) ++end;
  if (end == i) return kDefaultDecimals;
  const int v = std::stoi(number->substr(i, std::min<size_t>(end - i, 9)));
  return minus ? -v : v;
}

// p bytes before the point: F, zeros and an 8, as in F000000000000008.2.
std::string width_run(int p) {
  if (p == 0) return "";
  if (p == 1) return "F";
  return "F" + std::string(static_cast<size_t>(p - 2), '0') + "8";
}

// p letters from the (seed)th on, each unlike its neighbours, so that a byte
// lost or moved in the name shows.
std::string letters(int p, int seed) {
  std::string s(static_cast<size_t>(p), ' ');
  for (int i = 0; i < p; ++i) s[i] = static_cast<char>('a' + (i + seed) % 26);
  return s;
}

std::vector<std::string> names_to_try() {
  std::vector<std::string> v;
  for (int p = 0; p <= 50; ++p) {
    v.push_back(width_run(p) + ".2");            // the point at every position
    v.push_back(letters(p, 0) + ".2-R");         // with a suffix after it
    v.push_back(letters(p, 1) + "12");           // width digits at every position
    v.push_back(letters(p, 2) + "-R");           // the suffix at every position
    v.push_back(letters(p, 3) + "7.1-l ");       // all three, and a blank after
    v.push_back("  " + letters(p, 4) + "-c  ");  // blanks trimmed at both ends
  }
  for (int p = 51; p <= 70; ++p) v.push_back(letters(p, 5) + "-r");
  for (const char* s :
       {".",  ".2",  "F!",  "8.2",  "$.", "$8.2", "-",    "",    " ",     "-R",    "$",
        "F.", " . ", "A.B", ". -L", "x-", "x- ",  " x- ", "$-c", "a.b.c", "F8.-3", "F8. 3"}) {
    v.emplace_back(s);
  }
  return v;
}

class NamePositionsTest : public ModuleTest {};

TEST_F(NamePositionsTest, EveryPositionOfPointDigitsAndSuffix) {
  for (const std::string& arg : names_to_try()) {
    for (const bool numeric : {false, true}) {
      SCOPED_TRACE(testing::Message() << '[' << arg << "] " << (numeric ? "numeric" : "character"));
      const Expected want = model(arg, numeric);
      if (!want.refused) {
        names[base_of(want.split)] =
            attrs(0, 32767, 10, 0, 31, kDefaultDecimals, kXfDecimalsOverWidth);
      }
      log.clear();
      Call call;
      if (numeric) {
        call.number_value(1.0);
      } else {
        call.text_value("v");
      }
      call.name(arg);

      const Parsed p = parse(call, 'F', numeric);

      EXPECT_EQ(p.align, want.align);
      if (want.refused) {
        EXPECT_EQ(p.rc, 1);
        EXPECT_TRUE(log.calls().empty());
        continue;
      }
      ASSERT_EQ(p.rc, 0);
      const ServiceCall split = one("znamsuf");
      EXPECT_EQ(split.text, want.split);
      EXPECT_EQ(split.num(2), static_cast<int64_t>(want.split.size()));
      EXPECT_EQ(count("wzrlchr"), want.number ? 1U : 0U);
      if (want.number) {
        const ServiceCall number = one("wzrlchr");
        EXPECT_EQ(number.text, *want.number);
        EXPECT_EQ(number.num(1), static_cast<int64_t>(want.number->size()));
        EXPECT_EQ(number.num(2), 0) << "the third argument is always 0";
      }
      EXPECT_EQ(one("xfrname").text, base_of(want.split));
      EXPECT_EQ(p.decimals, decimals_of(want.number));
      if (const auto width = trailing_width(want.split)) {
        EXPECT_EQ(p.width, *width);
      }
    }
  }
}

}  // namespace
}  // namespace modtest
