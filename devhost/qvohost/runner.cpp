#include "devhost/qvohost/runner.h"

#include <algorithm>
#include <optional>

#include "devhost/engine/engine.h"
#include "devhost/qvohost/dispatch.h"
#include "devhost/qvohost/name_notes.h"
#include "devhost/qvohost/numbers.h"
#include "devhost/qvohost/quote.h"
#include "host/status.h"

namespace qvohost {
namespace {

bool reads(Command c) { return c == Command::kReadText || c == Command::kReadNumber; }
bool formats(Command c) { return !reads(c); }

// The command with the other kind of value: fmtc and fmtn, readc and readn.
Command other_kind(Command c) {
  switch (c) {
    case Command::kFormatText:
      return Command::kFormatNumber;
    case Command::kFormatNumber:
      return Command::kFormatText;
    case Command::kReadText:
      return Command::kReadNumber;
    default:
      return Command::kReadText;
  }
}

// The bytes of value from offset on hold more than blanks, which carry no meaning.
bool unread_content(std::string_view value, size_t offset) {
  return offset < value.size() && value.find_first_not_of(' ', offset) != std::string_view::npos;
}

}  // namespace

Outcome too_long(uint64_t bytes, uint64_t most) {
  Outcome out;
  out.message =
      "value too long: " + std::to_string(bytes) + " bytes, at most " + std::to_string(most);
  return out;
}

Outcome no_memory(const std::string& what) {
  Outcome out;
  out.message = "no memory " + what;
  return out;
}

Runner::Runner(const Options& options, const std::string& module_path)
    : options_(options),
      module_(module_path, host_),
      result_(options.fixed_buffer ? devhost::ResultArea(devhost::Fixed{options.maxlen})
                                   : devhost::ResultArea(devhost::Pooled{options.maxlen, 16})),
      watch_(host_, reads(options.command) ? Watched::kInformats : Watched::kFormats,
             std::min(options.maxlen, kInformatRoom)) {
  host_.set_use_routines(options.locale_routines);
  call_.name(options.format);
  if (options.width) call_.width(*options.width);
  if (options.decimals) call_.decimals(*options.decimals);
  call_.mode(options.keep_handles ? 'k' : kModeRelease);
}

Outcome Runner::check_arguments(std::vector<std::string>& notes) {
  const Probe p = probe(options_.command);
  names_ = p.names;
  const bool known = names_.resolved && names_.result == 0;
  const Settled settled =
      known ? settle_names(names_, options_.width, options_.decimals) : Settled{};
  notes.clear();
  if (known) notes = name_notes(options_.format, options_.command, numeric_too());
  for (std::string& note : argument_notes(options_, names_, settled)) notes.push_back(note);
  if (p.status == RC_FNC_ARGINVALID && p.marked >= 1 && p.marked <= 3) {
    return failure(p.status, p.marked, {});
  }
  value_width_ = options_.command == Command::kFormatText && known &&
                 settled.fault == settling::Fault::kNone && settled.width == -1;
  if (value_width_) watch_.measure_formats();
  if (options_.command == Command::kFormatNumber && known) promise_ = number_promise(names_.name);
  Outcome out;
  out.ok = true;
  return out;
}

// A character command's name that, written without its "$", names a
// numeric format or informat as well.
bool Runner::numeric_too() {
  if (options_.command != Command::kFormatText && options_.command != Command::kReadText) {
    return false;
  }
  const NameReport numeric = names_as(other_kind(options_.command));
  return numeric.resolved && numeric.result == 0;
}

Outcome Runner::run(std::string_view value) {
  if (value.size() > kMaxValueBytes) return too_long(value.size());
  if (options_.command == Command::kFormatNumber) {
    auto number = parse_number_value(value);
    if (!number) {
      Outcome out;
      out.message = "invalid number value " + quoted(value) + ": " + number_value_fault(value);
      return out;
    }
    call_.number_value(*number);
  } else {
    call_.value_ref(value.data(), static_cast<int64_t>(value.size()));
  }
  call_.clear_status();
  watch_.start();
  std::string_view text;
  const int status = call(text);
  if (status != 0) return failure(status, call_.marked(), value);
  if ((text.data() == nullptr && result_.record()->len > 0 &&
       options_.command != Command::kReadNumber) ||
      result_.maxlen_changed()) {
    Outcome out;
    out.faulty = true;
    out.message = result_.len_fault();
    return out;
  }
  Outcome out;
  out.ok = true;
  out.text = text;
  if (!formats(options_.command)) {
    check_whole(value, out);
  } else if (value_width_ && check_value_width(out)) {
    return out;
  } else if (static_cast<int64_t>(text.size()) >= options_.maxlen) {
    check_format(out);
  }
  if (options_.command == Command::kFormatNumber && !out.cut) check_number(value, out);
  return out;
}

// Calls the command's function with the value set in call_.
[[gnu::always_inline]] inline int Runner::call(std::string_view& text) {
  double number = 0;
  result_.restore_maxlen();
  const int status =
      call_function(module_, options_.command, call_.get(), result_.record(), &number);
  if (status != 0) return status;
  if (options_.command != Command::kReadNumber) {
    // A length the area cannot hold leaves text null, for run() to report.
    text = result_.text_if_fits();
  } else {
    text = std::string_view(number_text_, static_cast<size_t>(format_double(number, number_text_)));
  }
  return 0;
}

// A format result that fills the result area may have been cut: the watch
// tells what room the engine was asked for. A result shorter than the area
// was not cut.
void Runner::check_format(Outcome& out) {
  const Request& r = watch_.last();
  if (r.kind != Conversion::kPutText && r.kind != Conversion::kPutNumber) return;
  if (r.outlen <= options_.maxlen) return;
  out.cut = true;
  out.message = cut_reason(static_cast<int64_t>(out.text.size()), r.outlen, false);
}

// A number's text that says less than its format promises for it, from the
// number, width and decimals the engine was asked for. In line: every value
// of fmtn passes here, and most leave at number_cut's first look.
[[gnu::always_inline]] inline void Runner::check_number(std::string_view value, Outcome& out) {
  const Request& r = watch_.last();
  if (r.kind == Conversion::kPutNumber && number_cut(out.text, r.number, promise_, r.d))
      [[unlikely]] {
    say_number_cut(value, out);
  }
}

void Runner::say_number_cut(std::string_view value, Outcome& out) {
  const Request& r = watch_.last();
  out.cut = true;
  const int width = r.w > 0 ? r.w : names_.info.defw;
  out.message = number_cut_reason(value, format_label(names_.name, width, r.d), out.text);
}

// A character format that the module gave a width of its own, the value's
// length, where the value's whole encoding is longer: the digit formats.
bool Runner::check_value_width(Outcome& out) {
  const Request& r = watch_.last();
  const auto kept = static_cast<int64_t>(out.text.size());
  if (r.kind != Conversion::kPutText || r.w < 0 || r.whole <= r.w || r.whole <= kept) return false;
  out.cut = true;
  out.message = value_width_reason(kept, r.whole, options_.maxlen, names_);
  return true;
}

// Raising --maxlen is advice only when the module then gives more room: the
// room it gave is asked again with a result area of the whole length.
std::string Runner::informat_cut_reason(std::string_view value, int64_t kept, const Request& r) {
  const int64_t whole = r.whole;
  int64_t room = r.outlen;
  if (room >= options_.maxlen) {
    (void)probe(options_.command, value, whole);
    room = watch_.last().outlen;
  }
  if (room >= whole) return cut_reason(kept, whole, true);
  return room_cut_reason(kept, whole, room, names_);
}

// Tells an informat's result that lost its end, from what the engine was
// asked: its whole result is longer than what came back, or it stopped at its
// width before the value's end.
void Runner::check_whole(std::string_view value, Outcome& out) {
  const Request r = watch_.last();  // a copy: explaining a cut calls again
  const auto kept = static_cast<int64_t>(out.text.size());
  switch (r.kind) {
    case Conversion::kReadText: {
      if (r.whole > kept) {
        out.cut = true;
        out.message = informat_cut_reason(value, kept, r);
        return;
      }
      const char* end = static_cast<const char*>(r.in) + std::max(r.inlen, 0);
      if (end < value.data() || end > value.data() + value.size()) return;
      const auto read = static_cast<size_t>(end - value.data());
      if (!unread_content(value, read)) return;
      out.cut = true;
      out.message = part_read_reason(static_cast<int64_t>(read), static_cast<int64_t>(value.size()),
                                     r.w, names_as(options_.command, value));
      return;
    }
    case Conversion::kReadNumber: {
      // A value shorter than the width reaches the engine as a copy: read whole.
      if (r.in != value.data() || r.w < 0) return;
      const auto read = static_cast<size_t>(r.w);
      if (!unread_content(value, read)) return;
      out.cut = true;
      out.message = part_read_reason(static_cast<int64_t>(read), static_cast<int64_t>(value.size()),
                                     r.w, names_as(options_.command, value));
      return;
    }
    default:
      return;
  }
}

Runner::Probe Runner::probe(Command as, std::string_view value, int64_t result_maxlen) {
  Probe p;
  NameWatch names(host_);
  call_.clear_status();
  if (as == Command::kFormatNumber) {
    call_.number_value(0);
  } else {
    call_.value_ref(value.data(), static_cast<int64_t>(value.size()));
  }
  std::optional<devhost::ResultArea> area;
  if (result_maxlen > 0) area.emplace(devhost::Pooled{result_maxlen, 16});
  double number = 0;
  result_.restore_maxlen();
  p.status =
      call_function(module_, as, call_.get(), area ? area->record() : result_.record(), &number);
  p.marked = call_.marked();
  call_.clear_status();
  p.names = names.report();
  return p;
}

// Why the name, width or decimals were refused: an unknown name, one of the
// other kind of value (named with the command that takes it), or a width or
// decimals outside what the engine reports for the name, then blamed on the
// argument that gave the value.
std::string Runner::refusal_reason(int& blamed) {
  const NameReport same = names_as(options_.command);
  if (same.resolved && same.result == 0) {
    const Settled settled = settle_names(same, options_.width, options_.decimals);
    if (const int b = blamed_argument(settled); b != 0) blamed = b;
    return settling_reason(same, settled);
  }
  const Command other = other_kind(options_.command);
  const NameReport cross = names_as(other);
  if (cross.resolved && cross.result == 0) {
    return quoted(cross.name) + " is a " + kind_words(other) + ": use " + command_word(other);
  }
  const char* what = reads(options_.command) ? "no informat named " : "no format named ";
  if (same.resolved) return what + quoted(same.name);
  if (cross.resolved) return what + quoted(cross.name);
  return "";
}

// What the engine refused in the value, when it said: a byte and why, or
// why the value as a whole. The engine counts from the bytes it was given:
// the value itself, from some offset, or a copy of its start.
std::string Runner::unreadable_reason(std::string_view value) {
  const Request& r = watch_.last();
  if ((r.kind != Conversion::kReadText && r.kind != Conversion::kReadNumber) ||
      r.result != devhost::engine::kXfUnreadable) {
    return "";
  }
  const devhost::engine::Refusal why = devhost::engine::last_refusal();
  if (why.at < 0) return std::string(": ") + why.why;
  auto at = static_cast<size_t>(why.at);
  const char* in = static_cast<const char*>(r.in);
  if (in >= value.data() && in <= value.data() + value.size()) {
    at += static_cast<size_t>(in - value.data());
  }
  if (at >= value.size()) return std::string(": ") + why.why;
  return ": byte " + std::to_string(at + 1) + " " + quoted(value.substr(at, 1)) + " " + why.why;
}

Outcome Runner::failure(int status, int marked, std::string_view value) {
  Outcome out;
  out.status = status;
  out.marked = marked;
  const char* kind = reads(options_.command) ? "informat" : "format";
  if (status == RC_FNC_ARGINVALID && marked == 0) {
    out.message = "cannot read value " + quoted(value) + " with informat " +
                  quoted(options_.format) + unreadable_reason(value);
  } else if (status == RC_FNC_ARGINVALID && marked > 0 && marked <= 3) {
    out.argument_error = true;
    int blamed = marked;
    std::string reason = refusal_reason(blamed);
    if (blamed == 1) {
      out.message = std::string("invalid ") + kind + " argument " + quoted(options_.format);
    } else if (blamed == 2) {
      out.message = "invalid width argument " + quoted(options_.width_text);
    } else {
      out.message = "invalid decimals argument " + quoted(options_.decimals_text);
    }
    if (!reason.empty()) out.message += ": " + reason;
  } else if (status == RC_FNC_ARGINVALID) {
    out.message = "the module refused the call without marking an argument";
  } else if (status == RC_FNC_NOMEMORY) {
    out.message = "no memory to convert the value";
  } else if (status == RC_FNC_NOTASK) {
    out.message = "the host has no current task";
  } else {
    out.message = "the module returned status " + status_hex(status);
  }
  return out;
}

}  // namespace qvohost
