/*
 * Turns a trial's end into report bytes, and reads back what the caller has received so far, which
 * may be any prefix of a report. read matches the greeting as a prefix, so a short read is neither
 * foreign nor greeted yet. It then hands the rest to read_end, which waits for a whole header line
 * and reason. encode writes the header form that read_end parses.
 */
#include "devhost/loader/probe_report.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace devhost::probe_report {
namespace {

using Outcome = End::Outcome;

// Each outcome's word in the header: encode looks a word up by outcome, and read_end looks an
// outcome up by word.
constexpr std::array<std::pair<Outcome, std::string_view>, 3> kWords = {{
    {Outcome::kLoaded, "loaded"},
    {Outcome::kRefused, "refused"},
    {Outcome::kFailed, "failed"},
}};

// A header line is short; bytes without a newline past this are none.
constexpr size_t kMostHeaderBytes = 64;

// The next space-separated word of `line`, taken off its front.
std::string_view next_word(std::string_view& line) {
  // With no space, the whole line is the word and the line is left empty: "loaded 0 0" gives
  // "loaded" and leaves "0 0".
  const size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
  return word;
}

bool to_number(std::string_view word, size_t& out) {
  const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  // Only whole unsigned numbers pass: "", "-1" and "12a" all fail.
  return !word.empty() && error == std::errc() && stop == word.data() + word.size();
}

// The end record at the front of `rest`; `reading` says whether it is whole or unreadable.
void read_end(std::string_view rest, Reading& reading) {
  const size_t newline = rest.find('\n');
  if (newline == std::string_view::npos) {
    // A short line without its newline may still be arriving; only past 64 bytes is it taken to be
    // no header.
    reading.unreadable = rest.size() > kMostHeaderBytes;
    return;
  }
  std::string_view header = rest.substr(0, newline);
  const std::string_view word = next_word(header);
  size_t kind = 0;
  size_t length = 0;
  const bool numbers = to_number(next_word(header), kind) && to_number(header, length);
  const auto* known = std::find_if(kWords.begin(), kWords.end(),
                                   [word](const auto& w) { return w.second == word; });
  if (!numbers || known == kWords.end() || length > kMostBytes || kind > kMostBytes) {
    reading.unreadable = true;
    return;
  }
  const std::string_view reason = rest.substr(newline + 1);
  // A reason that is not yet whole leaves end empty: "refused 3 5\nabc" waits, and "refused 3
  // 5\nabcde" gives kind 3 and reason "abcde".
  if (reason.size() < length) return;
  reading.end = End{known->first, static_cast<int>(kind), std::string(reason.substr(0, length))};
}

}  // namespace

std::string encode(const End& end) {
  const auto* word = std::find_if(kWords.begin(), kWords.end(),
                                  [&end](const auto& w) { return w.first == end.outcome; });
  return std::string(word->second) + " " + std::to_string(end.kind) + " " +
         std::to_string(end.reason.size()) + "\n" + end.reason;
}

Reading read(std::string_view bytes) {
  Reading reading;
  // Empty bytes, or a leading part of the greeting, compare equal here and count as neither
  // foreign nor greeted.
  if (bytes.substr(0, kGreeting.size()) != kGreeting.substr(0, bytes.size())) {
    reading.foreign = true;
    return reading;
  }
  if (bytes.size() < kGreeting.size()) return reading;
  reading.greeted = true;
  read_end(bytes.substr(kGreeting.size()), reading);
  return reading;
}

}  // namespace devhost::probe_report
