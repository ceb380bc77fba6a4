// What every function routine needs of one call: the task's scratch pool and
// mark, the parser's results, and the closing steps that release the format
// handle (call mode "x") and scratch.
#pragma once

#include "functions/keys.h"
#include "functions/scratch.h"
#include "host/anchor.h"
#include "host/records.h"
#include "host/services.h"
#include "host/status.h"

struct Spec {
  char name[kNameLen];
  int width;
  int decimals;
  void* handle;
  char align;
};

inline int32_t low32(int64_t v) { return static_cast<int32_t>(v); }

inline const FNCSTR& text_arg(const FNCCALL* call, int k) {
  return *static_cast<const FNCSTR*>(call->args[k].value);
}

inline int refuse_argument(FNCCALL* call, int k) {
  call->args[k].status |= kArgInvalid;
  return RC_FNC_ARGINVALID;
}

inline void finish_call(const FNCCALL* call, SCRPOOL* pool, void* mark, void* handle) {
  if (call->mode == kModeRelease && handle != nullptr) xfrdel(host_gcb()->task->xfctx, handle);
  scratch_release(pool, mark);
}
