// The five translation tables a host lays out in GCB.xlttabs, and the
// lower-case map of GCB.lcmap (the same bytes as the lower-case table).
#pragma once

#include <array>
#include <cstdint>

namespace devhost {

using Table = std::array<uint8_t, 256>;

// Translation index as the module counts it; GCB.xlttabs entry index + 2.
enum class Translation : int {
  kToEbcdic = 0,    // Latin-1 to EBCDIC code page 037
  kFromEbcdic = 1,  // its inverse
  kUpper = 2,
  kLower = 3,
  kIdentity = 4,
};

inline constexpr int kTranslations = 5;

const Table& table(Translation which);

}  // namespace devhost
