// fncinpc, the function routine that the host calls through FNCTAB to read a
// text through a character informat: it sizes the result by the informat's
// kind, grows the result area and hands the engine's bytes back, cut to what
// the host accepts.

#include <cstring>

#include "common/informat_room.h"
#include "functions/call.h"
#include "module/exports.h"
#include "text/content.h"

namespace {

struct Input {
  const char* p;
  int n;
};

// The part of the window that a digit-encoding informat reads: its content
// between leading and trailing blanks. Its length is never negative.
uint32_t strip_window(Input* in) {
  const text::Content c = text::locate_content(in->p, in->n);
  in->p += c.start;
  in->n = c.len;
  return static_cast<uint32_t>(c.len);
}

// The size when the informat's kind does not set one.
int64_t default_size(int maxlen) { return qvo_min(maxlen, kInformatRoom); }

// Sizes the result by the informat's kind and settles what the service reads.
int64_t size_result(const char* name, int src_len, int window_len, int maxlen, Input* in) {
  if (name_is(name, "HEX    ")) return strip_window(in) / 2;
  if (name_is(name, "OCTAL  ")) return strip_window(in) / 3;
  if (name_is(name, "BINARY ")) return strip_window(in) / 8;
  if (name_is(name, "BASE64X")) return (int64_t{3} * strip_window(in)) / 4;
  if (name_is(name, "CB     ")) {
    const int64_t twice = int64_t{2} * window_len;
    in->n = static_cast<int>(twice < src_len ? twice : src_len);
    return default_size(maxlen);
  }
  if (name_is(name, "PHEX   ")) return window_len > 0 ? int64_t{2} * window_len - 1 : 0;
  return default_size(maxlen);
}

}  // namespace

// Reads a text through a character informat into the result area.
int fncinpc(FNCCALL* call, RETSTG* ret) {
  if (host_gcb()->notask != 0) return RC_FNC_NOTASK;  // before any argument is read
  RoutineCall c;
  if (const int rc = open_call(call, 'I', 0, &c); rc != 0) return rc;
  const FNCSTR& src = text_arg(call, 0);
  const int src_len = low32(src.len);

  if (c.format.width < 0) c.format.width = src_len;
  const int window_len = qvo_min(src_len, c.format.width);
  const int maxlen = accepted_len(ret);
  Input in{src.data, window_len};
  const int64_t wanted = size_result(c.format.name, src_len, window_len, maxlen, &in);

  int64_t capacity = wanted < maxlen ? wanted : maxlen;
  if (capacity == 0) capacity = 1;
  // Grow to at least capacity: a result sized 0 still lets the service write a
  // byte.
  const int64_t grown = rzfncSetRetstg(ret, wanted > capacity ? wanted : capacity);
  if (low32(grown) != 0) return low32(grown);

  const bool staged = maxlen < capacity;
  void* out = staged ? scratch_get(c.pool, capacity) : ret->buf;
  if (staged && out == nullptr) {
    finish_call(call, c);
    return RC_FNC_NOMEMORY;
  }

  XFREQ req = make_request(c.format, in.p, in.n, out, static_cast<int32_t>(capacity));
  int status = 0;
  if (xfxbic(&req, c.format.handle) != 0) {
    status = refuse_argument(call, 0);
  } else if (staged) {
    hand_back(ret, out, maxlen);
  } else {
    // Low 32 bits of maxlen that read as negative accept nothing.
    const int64_t used = req.outused < capacity ? req.outused : capacity;
    ret->len = used > 0 ? used : 0;
  }
  finish_call(call, c);
  return status;
}
