#include "devhost/qvohost/check_cases.h"

namespace qvohost {
namespace {

constexpr Command kFmtc = Command::kFormatText;
constexpr Command kFmtn = Command::kFormatNumber;
constexpr Command kReadc = Command::kReadText;
constexpr Command kReadn = Command::kReadNumber;

// Grouped by function: sizing by the value and by the width in the name or
// the arguments, alignment suffixes, a result longer than maxlen (staged and
// cut), each informat kind, and refused arguments.
constexpr CheckCase kCases[] = {
    // Character values: digit encodings sized to the value or the width.
    {.function = kFmtc, .value = "AB", .name = "$HEX8.", .want = "4142"},
    {.function = kFmtc, .value = "AB", .name = "$HEX3.", .want = "414"},
    {.function = kFmtc, .value = "AB", .name = "$HEX.", .want = "41"},
    {.function = kFmtc, .value = "\x01\x02", .name = "$OCTAL4.", .want = "0010"},
    {.function = kFmtc, .value = "\x81", .name = "$BINARY5.", .want = "10000"},
    {.function = kFmtc, .value = "foobar", .name = "$base64x.", .want = "Zm9vYmFy"},
    {.function = kFmtc, .value = "hello", .name = "$CHAR.", .want = "hello"},
    {.function = kFmtc, .value = "hello", .name = "$F3.", .want = "hel"},
    {.function = kFmtc, .value = "hi", .name = "$CHAR6.", .want = "hi    "},
    {.function = kFmtc, .value = "hello", .name = "8.", .want = "hello   "},
    {.function = kFmtc, .value = "Mixed Case 1", .name = "$UPCASE12.", .want = "MIXED CASE 1"},
    {.function = kFmtc, .value = "hello", .name = "$CHAR", .width = 7, .want = "hello  "},
    // Alignment suffixes, either case; an unknown letter leaves the text.
    {.function = kFmtc, .value = "abc", .name = "$CHAR9.-R", .want = "      abc"},
    {.function = kFmtc, .value = "abc", .name = "$CHAR9.-c", .want = "   abc   "},
    {.function = kFmtc, .value = "  abc", .name = "$CHAR7.-L", .want = "abc    "},
    {.function = kFmtc, .value = "  abc", .name = "$CHAR7.-X", .want = "  abc  "},
    // A result longer than maxlen: formatted in scratch, cut to maxlen.
    {.function = kFmtc, .maxlen = 3, .value = "abcdefgh", .name = "$CHAR8.", .want = "abc"},

    // Numeric values: width and decimals from the name or the arguments.
    {.function = kFmtn, .value = "3.14159", .name = "F8.2", .want = "    3.14"},
    {.function = kFmtn,
     .value = "3.14159",
     .name = "F",
     .width = 8,
     .decimals = 3,
     .want = "   3.142"},
    {.function = kFmtn, .value = "3.14159", .name = "F8.2", .decimals = 1, .want = "     3.1"},
    {.function = kFmtn, .value = "2.5", .name = "F3.", .want = "  3"},
    {.function = kFmtn, .value = "-12.5", .name = "Z8.2", .want = "-0012.50"},
    {.function = kFmtn, .value = "1234.5", .name = "E12.", .want = " 1.23450E+03"},
    {.function = kFmtn, .value = "100", .name = "HEX16.", .want = "4059000000000000"},
    {.function = kFmtn, .value = "-1", .name = "hex4.", .want = "FFFF"},
    {.function = kFmtn, .value = "3.14159", .name = "F8.2-L", .want = "3.14    "},
    {.function = kFmtn, .maxlen = 5, .value = "3.14159", .name = "F8.2", .want = "    3"},

    // Character informats, one of each kind.
    {.function = kReadc, .value = "hello", .name = "$CHAR3.", .want = "hel"},
    {.function = kReadc, .value = "4142", .name = "$HEX4.", .want = "AB"},
    {.function = kReadc, .value = "101102", .name = "$OCTAL", .want = "AB"},
    {.function = kReadc, .value = "0100000101000010", .name = "$BINARY", .want = "AB"},
    {.function = kReadc, .value = "Zm9vYmFy", .name = "$BASE64X", .want = "foobar"},
    {.function = kReadc, .value = "\x12\x34\x5c", .name = "$PHEX3.", .want = "12345"},
    {.function = kReadc, .value = {"\x24\x00\x00\x01", 4}, .name = "$CB2.", .want = "A9"},
    {.function = kReadc, .maxlen = 3, .value = "abcdefgh", .name = "$CHAR8.", .want = "abc"},

    // Numeric informats.
    {.function = kReadn, .value = " 12.5", .name = "F8.", .want = "12.5"},
    {.function = kReadn, .value = "12345", .name = "F5.2", .want = "123.45"},
    {.function = kReadn,
     .value = "12345",
     .name = "F5.",
     .width = 5,
     .decimals = 1,
     .want = "1234.5"},
    {.function = kReadn, .value = "1.5E-3", .name = "E8.", .want = "0.0015"},
    {.function = kReadn, .value = "4059000000000000", .name = "HEX16.", .want = "100"},
    {.function = kReadn, .value = "FF", .name = "HEX2.", .want = "255"},

    // Refused arguments: the value, the name, the width, the decimals.
    {.function = kReadc, .value = "zz", .name = "$HEX2.", .refused = 0},
    {.function = kReadn, .value = "1x", .name = "F2.", .refused = 0},
    {.function = kFmtc, .value = "x", .name = "$NOSUCH.", .refused = 1},
    {.function = kFmtn, .value = "1", .name = "$F8.", .refused = 1},
    {.function = kFmtn, .value = "1", .name = "F", .width = 99999, .refused = 2},
    {.function = kFmtn, .value = "1", .name = "F", .width = 5, .decimals = 6, .refused = 3},
};

}  // namespace

std::span<const CheckCase> check_cases() { return kCases; }

}  // namespace qvohost
