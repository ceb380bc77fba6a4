/*
 * Runs each built-in check case against a module, printing a line for every case whose answer
 * differs from what the case wants, then a count of passes and failures. call_module builds the
 * call from the case and reads back a status, the refused argument, a number or a text. matches
 * compares that answer with the case, and described, answered and expected word the failure line.
 */
#include "devhost/qvohost/check.h"

#include <string_view>

#include "devhost/loader/loader.h"
#include "devhost/qvohost/check_cases.h"
#include "devhost/qvohost/dispatch.h"
#include "devhost/qvohost/explain.h"
#include "devhost/qvohost/numbers.h"
#include "devhost/qvohost/output.h"
#include "devhost/qvohost/quote.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/result_area.h"
#include "host/status.h"

namespace qvohost {
namespace {

// What the module answered: a result, or the argument it refused.
struct Answer {
  std::string text;
  // -1 while no argument was refused.
  int refused = -1;
  int status = 0;
  std::string fault;  // status 0, but the result the module left cannot be read
};

std::string number_text(double value) {
  char buf[32];
  const int n = format_double(value, buf);
  return {buf, static_cast<size_t>(n)};
}

// The call as a qvohost command line would make it, for the failure line.
std::string described(const CheckCase& c) {
  std::string out =
      std::string(command_word(c.function)) + " " + quoted(c.value) + " " + quoted(c.name);
  if (c.width) out += " " + number_text(*c.width);
  if (c.decimals) out += " " + number_text(*c.decimals);
  if (c.maxlen != 32767) out += " (--maxlen " + std::to_string(c.maxlen) + ")";
  return out;
}

std::string expected(const CheckCase& c) {
  if (c.refused < 0) return quoted(c.want);
  return "argument " + std::to_string(c.refused) + " refused";
}

std::string answered(const Answer& a) {
  if (!a.fault.empty()) return a.fault;
  if (a.status == 0) return quoted(a.text);
  // A refusal names its argument only for the argument status with a marked argument; any other
  // status is shown in hex.
  if (a.status == RC_FNC_ARGINVALID && a.refused >= 0) {
    return "argument " + std::to_string(a.refused) + " refused";
  }
  return "status " + status_hex(a.status);
}

Answer call_module(const devhost::Module& module, const CheckCase& c) {
  devhost::Call call;
  devhost::ResultArea result(devhost::Pooled{c.maxlen, 16});
  if (c.function == Command::kFormatNumber) {
    // A value that does not parse as a number is passed as 0.
    call.number_value(parse_number_value(c.value).value_or(0));
  } else {
    call.text_value(c.value);
  }
  call.name(c.name);
  if (c.width) call.width(*c.width);
  if (c.decimals) call.decimals(*c.decimals);
  call.mode(kModeRelease);

  Answer a;
  double number = 0;
  a.status = call_function(module, c.function, call.get(), result.record(), &number);
  if (a.status != 0) {
    // A failed call keeps the argument the call marked, to be compared with the refusal the case
    // expects.
    a.refused = call.marked();
  } else if (c.function == Command::kReadNumber) {
    // A read-number answer comes back as a number and is compared as its formatted text.
    a.text = number_text(number);
  } else {
    try {
      a.text = std::string(result.text());
    } catch (const devhost::ResultError& e) {
      // A result that cannot be read is a fault, which never matches, even with status 0.
      a.fault = e.what();
    }
  }
  return a;
}

bool matches(const CheckCase& c, const Answer& a) {
  // A case that expects a refusal passes only on the argument status with the same argument index;
  // the result text is not looked at.
  if (c.refused >= 0) return a.status == RC_FNC_ARGINVALID && a.refused == c.refused;
  return a.status == 0 && a.fault.empty() && a.text == c.want;
}

}  // namespace

bool run_checks(const devhost::Module& module, std::FILE* out) {
  int passed = 0;
  int failed = 0;
  for (const CheckCase& c : check_cases()) {
    const Answer a = call_module(module, c);
    if (matches(c, a)) {
      ++passed;
      continue;
    }
    ++failed;
    (void)std::fprintf(out, "failed: %s: got %s, want %s\n", described(c).c_str(),
                       answered(a).c_str(), expected(c).c_str());
  }
  (void)std::fprintf(out, "%d passed, %d failed\n", passed, failed);
  // A non-zero answer from write_all means the report could not be written, and the run then fails
  // even when every case passed.
  if (const int why = write_all(out, ""); why != 0) {
    report_write_error(stderr, why);
    return false;
  }
  return failed == 0;
}

}  // namespace qvohost
