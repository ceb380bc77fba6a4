/*
 * Turns a call's Outcome into its printed line and writes text to a FILE, reporting an errno.
 * append_result builds each line. write_text performs the writes for write_all and
 * ResultWriter::write_held, which keeps the first error.
 */
#include "devhost/qvohost/output.h"

#include <cerrno>
#include <cstring>

#include "devhost/qvohost/quote.h"

namespace qvohost {

// Without --show a failed value still gets its end byte, so output lines stay one to one with
// values.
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
    if (outcome.cut) out.append(" cut");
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

namespace {

// 0, or the errno of the write that failed.
int write_text(std::FILE* file, std::string_view text, bool flush) {
  // errno is cleared so a stale value is not reported; when a failure sets none, EIO stands in.
  errno = 0;
  const bool written =
      (text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size()) &&
      (!flush || std::fflush(file) == 0) && std::ferror(file) == 0;
  if (written) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace

int write_all(std::FILE* file, std::string_view text) { return write_text(file, text, true); }

void report_write_error(std::FILE* err, int why) {
  (void)std::fprintf(err, "qvohost: cannot write the results: %s\n", std::strerror(why));
}

bool ResultWriter::write_held(bool flush) {
  // After the first error nothing is written, but held_ is still cleared so it cannot grow without
  // bound.
  if (error_ == 0) error_ = write_text(file_, held_, flush);
  held_.clear();
  return error_ == 0;
}

}  // namespace qvohost
