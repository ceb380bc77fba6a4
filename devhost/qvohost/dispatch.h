// The one place that maps qvohost's conversion commands onto the module's
// four functions.
#pragma once

#include "devhost/loader/loader.h"
#include "devhost/qvohost/options.h"
#include "host/records.h"

namespace qvohost {

// Calls the function of a conversion command (fmtc, fmtn, readc, readn)
// with call: a format or character informat writes its result to ret, a
// numeric informat its number to number. Returns the module's status.
inline int call_function(const devhost::Module& module, Command command, FNCCALL* call, RETSTG* ret,
                         double* number) {
  switch (command) {
    case Command::kFormatText:
      return module.format_text(call, ret);
    case Command::kFormatNumber:
      return module.format_number(call, ret);
    case Command::kReadText:
      return module.read_text(call, ret);
    default:
      return module.read_number(call, number);
  }
}

}  // namespace qvohost
