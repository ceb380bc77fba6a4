// The column-binary punch code: a card column of 12 rows held in two bytes.
// The low six bits of the first byte are rows 12, 11, 0, 1, 2, 3 (bit 5 down
// to bit 0), those of the second byte rows 4, 5, 6, 7, 8, 9. The two high
// bits of each byte must be clear. CATALOG.md lists the characters.
#pragma once

#include <cstdint>

namespace devhost::engine {

inline constexpr char kNoCharacter = '\0';

// The character punched in a column, or kNoCharacter for an unknown punch.
char punched_character(uint8_t first, uint8_t second);

}  // namespace devhost::engine
