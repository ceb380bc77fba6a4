// The reasons in qvohost's messages: why the module refused a format or
// informat argument, how it took a width or decimals argument, and what a
// cut result or a value read in part lost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/settling.h"
#include "devhost/qvohost/options.h"
#include "devhost/qvohost/watch.h"

namespace qvohost {

// "character format", "numeric informat", ... for a conversion command.
const char* kind_words(Command command);
const char* command_word(Command command);

// Where a width or decimals that the parser settled came from.
enum class Source { kNone, kArgument, kName, kDefault };

// The width and decimals the parser settled for a name, where each came
// from, and the test they failed. Width -1 after settling: it follows from
// the value.
struct Settled {
  int width = -1;
  Source width_from = Source::kNone;
  int decimals = -1;
  Source decimals_from = Source::kNone;
  settling::Fault fault = settling::Fault::kNone;
};

// What the parser settled for the name it resolved (names, which must be
// known), with the width and decimals arguments given: the module's own
// rules (common/settling.h) applied to what it asked of the engine.
Settled settle_names(const NameReport& names, std::optional<double> width,
                     std::optional<double> decimals);

// The argument a failed test is about: the one that gave the value that
// failed (1 the name, 2 the width, 3 the decimals); 0 when none failed.
int blamed_argument(const Settled& settled);

// Why the settled values failed, from what the engine reports for the name.
// Empty when none failed.
std::string settling_reason(const NameReport& names, const Settled& settled);

// What the module makes of width and decimals arguments that it takes
// otherwise than written: not given (-1, not a number, too large), cut to
// a whole number, or giving way to the name. One note per argument.
std::vector<std::string> argument_notes(const Options& options, const NameReport& names,
                                        const Settled& settled);

// The result lost its end: kept of whole bytes, and raising --maxlen to
// whole gives it all. informat: an informat made it.
std::string cut_reason(int64_t kept, int64_t whole, bool informat);

// An informat's result lost its end, kept of whole bytes, and the informat
// returns at most room bytes, fewer than whole, whatever --maxlen says.
std::string room_cut_reason(int64_t kept, int64_t whole, int64_t room, const NameReport& names);

// A character format without a width wrote kept of the whole digits of the
// value: the module gave it a width of its own. maxlen: the longest result
// accepted.
std::string value_width_reason(int64_t kept, int64_t whole, int64_t maxlen,
                               const NameReport& names);

// The informat read `read` of `length` bytes, stopping at width; names says
// what the engine reports for the informat (its largest width).
std::string part_read_reason(int64_t read, int64_t length, int width, const NameReport& names);

}  // namespace qvohost
