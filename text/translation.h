// Where a translation by index 0..4 is made: through the host's 256-byte
// table, or through the host's text services when the current locale asks
// for them (for every index but 4).
#pragma once

#include <cstdint>

#include "host/records.h"

namespace text {

// The table for the index, or null when the host's services translate.
inline const uint8_t* translation_table(const GCB* gcb, int index) {
  const LOCALESTATE* state = gcb->locale->state;
  if (index != 4 && state != nullptr && state->useroutines != 0) return nullptr;
  return gcb->xlttabs[index + 2];
}

}  // namespace text
