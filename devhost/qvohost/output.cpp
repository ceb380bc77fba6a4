#include "devhost/qvohost/output.h"

#include "devhost/qvohost/quote.h"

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
  } else if (outcome.withheld || outcome.faulty) {
    out.append("[] status=0 not printed");
  } else if (outcome.status == 0) {
    out.append("[] not passed to the module");
  } else {
    out.append("status=" + status_hex(outcome.status) +
               " marked=" + std::to_string(outcome.marked));
  }
  out.push_back(end);
}

}  // namespace qvohost
