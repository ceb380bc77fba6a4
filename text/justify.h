// Justification in place for the function routines, which want no results:
// the same as wzstjls with both result addresses null, through routines that
// keep no results, so that fewer registers are saved.
#pragma once

namespace text {

void justify(char* text, int len, int mode);

}  // namespace text
