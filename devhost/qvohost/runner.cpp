#include "devhost/qvohost/runner.h"

#include <cstdio>

#include "devhost/qvohost/numbers.h"
#include "host/status.h"

namespace qvohost {
namespace {

bool reads(Command c) { return c == Command::kReadText || c == Command::kReadNumber; }

std::string status_hex(int status) {
  char buf[16];
  (void)std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(status));
  return buf;
}

// A user's text as it appears in a message: long texts are cut, so that a
// megabyte value does not become a megabyte error line.
std::string shown(std::string_view text) {
  constexpr size_t kMost = 64;
  if (text.size() <= kMost) return std::string(text);
  return std::string(text.substr(0, kMost)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

Runner::Runner(const Options& options, const std::string& module_path)
    : options_(options),
      module_(module_path, host_),
      result_(options.fixed_buffer ? devhost::ResultArea(devhost::Fixed{options.maxlen})
                                   : devhost::ResultArea(devhost::Pooled{options.maxlen, 16})) {
  host_.set_use_routines(options.locale_routines);
  call_.name(options.format);
  if (options.width) call_.width(*options.width);
  if (options.decimals) call_.decimals(*options.decimals);
  call_.mode(options.keep_handles ? 'k' : kModeRelease);
}

Outcome Runner::run(std::string_view value) {
  if (value.size() > kMaxValueBytes) {
    Outcome out;
    out.message = "value too long: " + std::to_string(value.size()) + " bytes, at most " +
                  std::to_string(kMaxValueBytes);
    return out;
  }
  call_.clear_status();
  if (options_.command == Command::kFormatNumber) {
    auto number = parse_double(value);
    if (!number) {
      Outcome out;
      out.message = "invalid number value: " + shown(value);
      return out;
    }
    call_.number_value(*number);
    const int status = module_.format_number(call_.get(), result_.record());
    return status == 0 ? success(result_.text()) : failure(status, value);
  }
  call_.value_ref(value.data(), static_cast<int64_t>(value.size()));
  if (options_.command == Command::kReadNumber) return call_number(value);
  return call_text(value);
}

Outcome Runner::call_text(std::string_view value) {
  RETSTG* ret = result_.record();
  const int status = options_.command == Command::kReadText ? module_.read_text(call_.get(), ret)
                                                            : module_.format_text(call_.get(), ret);
  return status == 0 ? success(result_.text()) : failure(status, value);
}

Outcome Runner::call_number(std::string_view value) {
  double number = 0;
  const int status = module_.read_number(call_.get(), &number);
  if (status != 0) return failure(status, value);
  const int n = format_double(number, number_text_);
  return success(std::string_view(number_text_, static_cast<size_t>(n)));
}

Outcome Runner::success(std::string_view text) {
  Outcome out;
  out.ok = true;
  out.text = text;
  return out;
}

Outcome Runner::failure(int status, std::string_view value) {
  Outcome out;
  out.status = status;
  out.marked = call_.marked();
  const char* kind = reads(options_.command) ? "informat" : "format";
  if (status == RC_FNC_ARGINVALID) {
    out.argument_error = out.marked > 0;
    switch (out.marked) {
      case 0:
        out.message =
            "cannot read value '" + shown(value) + "' with informat " + shown(options_.format);
        break;
      case 1:
        out.message = std::string("invalid ") + kind + " argument: " + shown(options_.format);
        break;
      case 2:
        out.message = "invalid width argument: " +
                      shown(options_.width_text.empty() ? options_.format : options_.width_text);
        break;
      case 3:
        out.message =
            "invalid decimals argument: " +
            shown(options_.decimals_text.empty() ? options_.format : options_.decimals_text);
        break;
      default:
        out.message = "the module refused the call without marking an argument";
    }
  } else if (status == RC_FNC_NOMEMORY) {
    out.message = "no memory to grow the result buffer";
  } else if (status == RC_FNC_NOTASK) {
    out.message = "the host has no current task";
  } else {
    out.message = "the module returned status " + status_hex(status);
  }
  return out;
}

}  // namespace qvohost
