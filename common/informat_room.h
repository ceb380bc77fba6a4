// The most room the module gives a character informat's result when the
// informat's kind does not size the result: what the host accepts, but never
// more than this. qvohost measures a result that fills this room again, to
// tell a cut result from a whole one.
#pragma once

#include <cstdint>

inline constexpr int64_t kInformatRoom = 32767;
