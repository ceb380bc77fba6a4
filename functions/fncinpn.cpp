#include <cstring>

#include "functions/call.h"
#include "host/exports.h"

// Reads a text through a numeric informat into the double at result. A
// source shorter than the width reaches the service as a blank-filled copy.
int fncinpn(FNCCALL* call, double* result) {
  GCB* gcb = host_gcb();
  if (gcb->notask != 0) return RC_FNC_NOTASK;
  SCRPOOL* pool = gcb->task->scratch;
  void* mark = scratch_mark(pool);
  const FNCSTR& src = text_arg(call, 0);
  const int L = low32(src.len);

  Spec spec;
  const int bad =
      fnzgarg(call, spec.name, 'I', 1, &spec.width, &spec.decimals, &spec.handle, &spec.align);
  if (bad != 0) return refuse_argument(call, bad);

  const char* input = src.data;
  if (L < spec.width) {
    auto* copy = static_cast<char*>(scratch_get(pool, spec.width));
    if (copy == nullptr) {
      finish_call(call, pool, mark, spec.handle);
      return RC_FNC_NOMEMORY;
    }
    vzmp(src.data, L, copy, spec.width);
    input = copy;
  }

  XFREQ req;
  memset(&req, 0, sizeof req);
  req.w = spec.width;
  req.d = spec.decimals;
  req.in = input;
  req.inlen = L;
  req.out = result;
  req.outlen = 8;
  const int status = xfxbin(&req, spec.handle) == 0 ? 0 : refuse_argument(call, 0);
  finish_call(call, pool, mark, spec.handle);
  return status;
}
