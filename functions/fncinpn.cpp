#include <cstring>

#include "functions/call.h"
#include "host/exports.h"

// Reads a text through a numeric informat into the double at result. A
// source shorter than the width reaches the service as a blank-filled copy.
int fncinpn(FNCCALL* call, double* result) {
  if (host_gcb()->notask != 0) return RC_FNC_NOTASK;  // before any argument is read
  Course c;
  if (const int rc = open_call(call, 'I', 1, &c); rc != 0) return rc;
  const FNCSTR& src = text_arg(call, 0);
  const int L = low32(src.len);

  const char* input = src.data;
  if (L < c.spec.width) {
    auto* copy = static_cast<char*>(scratch_get(c.pool, c.spec.width));
    if (copy == nullptr) {
      finish_call(call, c);
      return RC_FNC_NOMEMORY;
    }
    vzmp(src.data, L, copy, c.spec.width);
    input = copy;
  }

  XFREQ req = make_request(c.spec, input, L, result, 8);
  const int status = xfxbin(&req, c.spec.handle) == 0 ? 0 : refuse_argument(call, 0);
  finish_call(call, c);
  return status;
}
