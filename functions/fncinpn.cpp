// fncinpn, the function routine that the host calls through FNCTAB to read a
// text through a numeric informat into a double.

#include <cstring>

#include "functions/call.h"
#include "module/exports.h"

// Reads a text through a numeric informat into the double at result. A
// source shorter than the width reaches the service as a blank-filled copy.
int fncinpn(FNCCALL* call, double* result) {
  if (host_gcb()->notask != 0) return RC_FNC_NOTASK;  // before any argument is read
  RoutineCall c;
  if (const int rc = open_call(call, 'I', 1, &c); rc != 0) return rc;
  const FNCSTR& src = text_arg(call, 0);
  const int src_len = low32(src.len);

  const char* input = src.data;
  if (src_len < c.format.width) {
    auto* copy = static_cast<char*>(scratch_get(c.pool, c.format.width));
    if (copy == nullptr) {
      finish_call(call, c);
      return RC_FNC_NOMEMORY;
    }
    vzmp(src.data, src_len, copy, c.format.width);
    input = copy;
  }

  XFREQ req = make_request(c.format, input, src_len, result, 8);
  const int status = xfxbin(&req, c.format.handle) == 0 ? 0 : refuse_argument(call, 0);
  finish_call(call, c);
  return status;
}
