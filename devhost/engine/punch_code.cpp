/*
 * Turns a two-byte column-binary card column into its character. Each entry of kCode names a
 * character by its punched rows, and punches() packs those rows into a 12-bit column through
 * row_bit(). A compile-time check rejects two characters with the same column, and kCharacterOf
 * inverts kCode into a table indexed by column. punched_character() joins the two bytes into that
 * index and looks the character up.
 */
#include "devhost/engine/punch_code.h"

#include <array>
#include <initializer_list>

namespace devhost::engine {
namespace {

// Bit of a row in the 12-bit column: row 12 is bit 11, row 11 bit 10, row 0
// bit 9, rows 1 to 9 bits 8 down to 0.
constexpr int row_bit(int row) {
  if (row == 12) return 11;
  if (row == 11) return 10;
  // Rows 1 to 9 count down from bit 8: row 1 gives 8, row 9 gives 0.
  return 9 - row;
}

constexpr uint16_t punches(std::initializer_list<int> rows) {
  uint16_t column = 0;
  // Each row ORs in its bit; for '.' rows 12, 3 and 8 set bits 11, 6 and 1, giving 0x842.
  for (const int row : rows) column = static_cast<uint16_t>(column | (1u << row_bit(row)));
  return column;
}

struct Punch {
  char c;
  uint16_t column;
};

// One line per zone of the card.
// clang-format off
constexpr Punch kCode[] = {
    {' ', punches({})},
    {'0', punches({0})},      {'1', punches({1})},      {'2', punches({2})},
    {'3', punches({3})},      {'4', punches({4})},      {'5', punches({5})},
    {'6', punches({6})},      {'7', punches({7})},      {'8', punches({8})},
    {'9', punches({9})},
    {'A', punches({12, 1})},  {'B', punches({12, 2})},  {'C', punches({12, 3})},
    {'D', punches({12, 4})},  {'E', punches({12, 5})},  {'F', punches({12, 6})},
    {'G', punches({12, 7})},  {'H', punches({12, 8})},  {'I', punches({12, 9})},
    {'J', punches({11, 1})},  {'K', punches({11, 2})},  {'L', punches({11, 3})},
    {'M', punches({11, 4})},  {'N', punches({11, 5})},  {'O', punches({11, 6})},
    {'P', punches({11, 7})},  {'Q', punches({11, 8})},  {'R', punches({11, 9})},
    {'S', punches({0, 2})},   {'T', punches({0, 3})},   {'U', punches({0, 4})},
    {'V', punches({0, 5})},   {'W', punches({0, 6})},   {'X', punches({0, 7})},
    {'Y', punches({0, 8})},   {'Z', punches({0, 9})},
    {'&', punches({12})},     {'-', punches({11})},     {'/', punches({0, 1})},
    {'.', punches({12, 3, 8})}, {'<', punches({12, 4, 8})}, {'(', punches({12, 5, 8})},
    {'+', punches({12, 6, 8})}, {'|', punches({12, 7, 8})},
    {'!', punches({11, 2, 8})}, {'$', punches({11, 3, 8})}, {'*', punches({11, 4, 8})},
    {')', punches({11, 5, 8})}, {';', punches({11, 6, 8})},
    {',', punches({0, 3, 8})},  {'%', punches({0, 4, 8})},  {'_', punches({0, 5, 8})},
    {'>', punches({0, 6, 8})},  {'?', punches({0, 7, 8})},
    {':', punches({2, 8})},   {'#', punches({3, 8})},   {'@', punches({4, 8})},
    {'\'', punches({5, 8})},  {'=', punches({6, 8})},   {'"', punches({7, 8})},
};
// clang-format on

constexpr bool columns_distinct() {
  for (const Punch& a : kCode) {
    for (const Punch& b : kCode) {
      // Entries are compared by address, so each is skipped only against itself.
      if (&a != &b && a.column == b.column) return false;
    }
  }
  return true;
}
static_assert(columns_distinct(), "two characters share a punch");

constexpr auto kCharacterOf = [] {
  // Columns no entry names stay '\0', which is kNoCharacter; the unpunched column 0 holds ' '.
  std::array<char, 4096> table{};
  for (const Punch& p : kCode) table[p.column] = p.c;
  return table;
}();

}  // namespace

char punched_character(uint8_t first, uint8_t second) {
  // A set high bit in either byte is refused here, which also keeps the index below 4096.
  if ((first | second) & 0xC0) return kNoCharacter;
  // The first byte's six bits become bits 11 to 6, as row_bit() lays them out; '.' is 0x21 and
  // 0x02, giving 0x842.
  return kCharacterOf[static_cast<unsigned>(first << 6 | second)];
}

}  // namespace devhost::engine
