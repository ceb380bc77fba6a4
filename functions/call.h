// The course that the three function routines (fncinpc, fncinpn, fncput) run:
// refuse a call without a task, take the scratch mark, parse the format, build
// the request, and at the end release the format handle (call mode "x") and
// scratch.
#pragma once

#include <cstring>

#include "common/name_keys.h"
#include "functions/parser.h"
#include "functions/scratch.h"
#include "host/records.h"
#include "host/services.h"
#include "host/status.h"
#include "module/anchor.h"
#include "module/exports.h"
#include "text/short_moves.h"

struct ParsedFormat {
  char name[kNameLen];
  int width;
  int decimals;
  void* handle;
  char align;
};

inline int32_t low32(int64_t v) { return static_cast<int32_t>(v); }

// What the host accepts: the low 32 bits of RETSTG.maxlen, and nothing when
// the whole field is negative. The result buffer never grows past a negative
// maxlen, so a positive low half there would let the service write past it.
inline int accepted_len(const RETSTG* ret) { return ret->maxlen < 0 ? 0 : low32(ret->maxlen); }

inline const FNCSTR& text_arg(const FNCCALL* call, int k) {
  return *static_cast<const FNCSTR*>(call->args[k].value);
}

inline int refuse_argument(FNCCALL* call, int k) {
  call->args[k].status |= kArgInvalid;
  return RC_FNC_ARGINVALID;
}

// A call under way: the scratch pool and mark, and what the parser settled.
struct RoutineCall {
  SCRPOOL* pool;
  void* mark;
  ParsedFormat format;
};

// The opening steps, once the routine has seen that a task is there. A refused
// argument is marked and ends the call before any scratch is taken. Returns
// 0 to go on, or the status to return.
[[gnu::always_inline]] inline int open_call(FNCCALL* call, int kind, int numeric, RoutineCall* c) {
  const GCB* gcb = host_gcb();
  c->pool = gcb->task->scratch;
  c->mark = scratch_mark(c->pool);
  ParsedFormat& f = c->format;
  const int bad =
      parser::parse(call, f.name, kind, numeric, &f.width, &f.decimals, &f.handle, &f.align,
                    /*task_seen=*/true);
  return bad == 0 ? 0 : refuse_argument(call, bad);
}

// The request with every field written once; ctl and the unused areas are zero.
inline XFREQ make_request(const ParsedFormat& format, const void* in, int32_t inlen, void* out,
                          int32_t outlen) {
  return XFREQ{.w = format.width,
               .d = format.decimals,
               .in = in,
               .inlen = inlen,
               .pad20 = {},
               .out = out,
               .outlen = outlen,
               .outused = 0,
               .pad40 = {},
               .ctl = 0,
               .pad60 = {}};
}

// Hands back the part of a staged result that the host accepts (maxlen from
// accepted_len), none when that is negative. The result length is exactly
// what was copied, so it never claims more than the buffer holds, whatever
// the high bits of RETSTG.maxlen are.
inline void hand_back(RETSTG* ret, const void* staged, int maxlen) {
  const int n = maxlen > 0 ? maxlen : 0;
  auto* d = reinterpret_cast<unsigned char*>(ret->buf);
  const auto* s = static_cast<const unsigned char*>(staged);
  if (n > static_cast<int>(text::kShort)) {
    memcpy(d, s, static_cast<size_t>(n));
  } else if (n > 0) {
    text::copy_short(d, s, static_cast<size_t>(n));
  }
  ret->len = n;
}

inline void finish_call(const FNCCALL* call, const RoutineCall& c) {
  if (call->mode == kModeRelease && c.format.handle != nullptr) {
    xfrdel(host_gcb()->task->xfctx, c.format.handle);
  }
  scratch_release(c.pool, c.mark);
}
