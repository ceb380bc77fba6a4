#include "devhost/qvohost/output.h"

#include <cstdio>

namespace qvohost {

void append_result(std::string& out, const Outcome& outcome, bool show) {
  if (!show) {
    if (outcome.ok) out.append(outcome.text);
    out.push_back('\n');
    return;
  }
  if (outcome.ok) {
    out.push_back('[');
    out.append(outcome.text);
    out.append("] status=0\n");
    return;
  }
  if (outcome.status == 0) {
    out.append("[] not passed to the module\n");
    return;
  }
  char buf[64];
  (void)std::snprintf(buf, sizeof buf, "status=0x%08X marked=%d\n",
                      static_cast<unsigned>(outcome.status), outcome.marked);
  out.append(buf);
}

}  // namespace qvohost
