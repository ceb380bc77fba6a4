// Notes on a format or informat name that the module reads otherwise than
// it is written: said once per run, before any value, as the notes on the
// width and decimals arguments are. The module's reading does not change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devhost/qvohost/options.h"

namespace qvohost {

// The notes on `written`, the name argument of `command`, which the module
// resolved. numeric_too: the name, written without a "$", names a numeric
// format or informat as well, which a character command does not take.
//
// The module reads a name as [$]NAME[WIDTH][.[DECIMALS]][-J]: blanks before
// it are dropped, a character command puts a "$" in front of a name without
// one, the first "-" ends the name and the byte after it is the
// justification (L, R, C or N, in either case; formats only), and after the
// first point come blanks, a sign and the decimals' digits. Whatever else
// follows the point, and whatever follows the justification letter, is
// ignored; so is a "-" followed by any other byte.
std::vector<std::string> name_notes(std::string_view written, Command command, bool numeric_too);

}  // namespace qvohost
