#include "devhost/qvohost/output.h"

#include <cstdio>

namespace qvohost {

void append_result(std::string& out, const Outcome& outcome, bool show, char end) {
  const bool printed = outcome.ok && !outcome.withheld;
  if (!show) {
    if (printed) out.append(outcome.text);
    out.push_back(end);
    return;
  }
  if (printed) {
    out.push_back('[');
    out.append(outcome.text);
    out.append("] status=0");
  } else if (outcome.withheld) {
    out.append("[] status=0 not printed");
  } else if (outcome.status == 0) {
    out.append("[] not passed to the module");
  } else {
    char buf[64];
    (void)std::snprintf(buf, sizeof buf, "status=0x%08X marked=%d",
                        static_cast<unsigned>(outcome.status), outcome.marked);
    out.append(buf);
  }
  out.push_back(end);
}

}  // namespace qvohost
