// Status words returned by the module's routines; 0 means success.
#pragma once

#include <cstdint>

// An argument of the call is invalid; its FNCARG.status bit 0 has been set.
inline constexpr int32_t RC_FNC_ARGINVALID = 0x0001D804;
// The result buffer's pool returned no memory for a larger buffer.
inline constexpr int32_t RC_FNC_NOMEMORY = static_cast<int32_t>(0x8001D811u);
// The host reported no current task (GCB.notask set); the call was refused
// before anything was read or written.
inline constexpr int32_t RC_FNC_NOTASK = static_cast<int32_t>(0x8001D812u);
// A translation index outside 0 to 4.
inline constexpr int32_t RC_WZ_BADINDEX = static_cast<int32_t>(0x8000200Au);
