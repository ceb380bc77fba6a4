// A host with the built module loaded, and shorthands for the four functions.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "devhost/loader/loader.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/result_area.h"

namespace e2e {

// Wraps the loaded module's four functions for tests: each helper builds a devhost::Call holding
// the value, the name and any width or decimals, calls the module, and returns its status and the
// call's marked value. The text helpers also return the result area's text and length, and readn
// returns the number read. Host and Module are fixture members, so each test gets a fresh host
// with the built module loaded before any helper runs.
struct Spec {
  std::optional<double> width;
  std::optional<double> decimals;
};

struct TextResult {
  int status = 0;
  std::string text;
  int marked = -1;
  int64_t len = 0;  // RETSTG.len as the module left it
};

struct NumberResult {
  int status = 0;
  double value = 0;
  int marked = -1;
};

inline void add_spec(devhost::Call& call, std::string_view name, const Spec& spec) {
  call.name(name);
  // An unset field is not passed at all, so the call carries no width or decimals rather than a
  // zero.
  if (spec.width) call.width(*spec.width);
  if (spec.decimals) call.decimals(*spec.decimals);
}

class ModuleTest : public ::testing::Test {
 protected:
  TextResult run_text(bool read, std::string_view value, std::string_view name, Spec spec,
                      devhost::ResultArea& area) {
    devhost::Call call;
    call.text_value(value);
    add_spec(call, name, spec);
    const int status = read ? module.read_text(call.get(), area.record())
                            : module.format_text(call.get(), area.record());
    return {status, std::string(area.text()), call.marked(), area.record()->len};
  }

  TextResult fmtc(std::string_view value, std::string_view name, Spec spec = {}) {
    // Each call gets its own pooled result area, so no text from an earlier call can show through.
    devhost::ResultArea area(devhost::Pooled{});
    return run_text(false, value, name, spec, area);
  }

  TextResult readc(std::string_view value, std::string_view name, Spec spec = {}) {
    devhost::ResultArea area(devhost::Pooled{});
    return run_text(true, value, name, spec, area);
  }

  TextResult fmtn(double value, std::string_view name, Spec spec = {}) {
    devhost::ResultArea area(devhost::Pooled{});
    devhost::Call call;
    call.number_value(value);
    add_spec(call, name, spec);
    const int status = module.format_number(call.get(), area.record());
    return {status, std::string(area.text()), call.marked(), area.record()->len};
  }

  NumberResult readn(std::string_view value, std::string_view name, Spec spec = {}) {
    devhost::Call call;
    call.text_value(value);
    add_spec(call, name, spec);
    NumberResult r;
    // A read that stores nothing leaves kUntouched in value, so a test can tell that nothing was
    // written.
    r.value = kUntouched;
    r.status = module.read_number(call.get(), &r.value);
    r.marked = call.marked();
    return r;
  }

  static constexpr double kUntouched = -424242.0;

  devhost::Host host;
  devhost::Module module{QVO_MODULE_PATH, host};
};

}  // namespace e2e
