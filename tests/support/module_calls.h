// Calls that show which Host a loaded module serves and that it still works.
#pragma once

#include <string>

#include "devhost/loader/loader.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/result_area.h"

namespace testsupport {

// The GCB the module's globals hold, as mcn_main last set them.
inline GCB* served_gcb(const devhost::Module& module) {
  return *static_cast<GCB**>(module.symbol("v_global_gcb_anchor"));
}

// 1.5 formatted with 8.2 through the module, which takes its services
// through the GCB it holds: "    1.50", or the status of a failed call.
inline std::string format_sample(const devhost::Module& module) {
  devhost::ResultArea area(devhost::Pooled{});
  devhost::Call call;
  call.number_value(1.5).name("8.2");
  const int status = module.format_number(call.get(), area.record());
  return status == 0 ? std::string(area.text()) : "status " + std::to_string(status);
}

}  // namespace testsupport
