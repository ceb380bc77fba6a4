// The reasons in qvohost's messages: why the module refused a format or
// informat argument, and what a cut result or a value read in part lost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devhost/qvohost/options.h"
#include "devhost/qvohost/watch.h"

namespace qvohost {

// "character format", "numeric informat", ... for a conversion command.
const char* kind_words(Command command);
const char* command_word(Command command);

// Why a name that the engine knows was refused: its width or decimals, as
// the parser settled them from the arguments, the name and the engine's
// attributes. Empty when no rule explains it.
std::string settling_reason(const NameReport& names, std::optional<double> width,
                            std::optional<double> decimals);

// The result lost its end: kept of whole bytes. informat: an informat made
// it; room_cut: the informat's own room (kInformatRoom), not --maxlen, was
// the limit.
std::string cut_reason(int64_t kept, int64_t whole, bool informat, bool room_cut);

// The informat read `read` of `length` bytes, stopping at width; names says
// what the engine reports for the informat (its largest width).
std::string part_read_reason(int64_t read, int64_t length, int width, const NameReport& names);

}  // namespace qvohost
