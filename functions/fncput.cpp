// fncput, the function routine that the host calls through FNCTAB to write a
// numeric or character value through a format: it sizes the result, grows the
// result area, cuts what the host does not accept and justifies on request.

#include <cstring>

#include "functions/call.h"
#include "module/exports.h"
#include "text/justify.h"

namespace {

// Result length of a character value of value_len bytes. The width becomes
// value_len for the names whose width may follow from the value; the digit
// formats never produce more than factor characters per byte.
int64_t size_text_result(const char* name, int value_len, int* width) {
  int factor = 0;
  switch (name_head(name)) {
    case dollar_key("F      "):
    case dollar_key("CHAR   "):
      if (*width == -1) *width = value_len;
      return *width;
    case dollar_key("HEX    "):
      factor = 2;
      break;
    case dollar_key("OCTAL  "):
      factor = 3;
      break;
    case dollar_key("BINARY "):
      factor = 8;
      break;
    default:
      return *width;
  }
  if (*width < 0) *width = value_len;
  const int64_t most = int64_t{factor} * value_len;
  return most < *width ? most : *width;
}

// A width still unset after sizing: $BASE64X takes the length of the full
// encoding of the value; anything else gives an empty result.
int64_t unset_width_result(const char* name, int value_len) {
  if (!name_is(name, "BASE64X") || value_len <= 0) return 0;
  const int64_t full = (int64_t{value_len} + 2) / 3 * 4;
  return full < 2147483647 ? full : 2147483647;
}

// The result length for a width that is negative after sizing (only then is
// the length negative). An unset width (-1) takes the length of the unset
// case, and the engine gets that as its width too; any other negative width
// (a format whose minimum width is below zero) gives an empty result, and the
// engine gets the width as the parser settled it.
[[gnu::cold]] int64_t negative_width_result(const char* name, int value_len, int* width) {
  if (*width != -1) return 0;
  const int64_t n = unset_width_result(name, value_len);
  *width = static_cast<int>(n);
  return n;
}

void justify(const GCB* gcb, RETSTG* ret, char align) {
  if (align == 'n') return;  // no suffix, the common case: no table lookup
  const char mapped = static_cast<char>(gcb->lcmap[static_cast<unsigned char>(align)]);
  if (mapped != 'l' && mapped != 'r' && mapped != 'c') return;
  text::justify(ret->buf, low32(ret->len), mapped);
}

// The routine's course for a numeric or a character value: one copy for each
// kind, so that neither tests the kind again or keeps it in a register.
template <bool numeric>
[[gnu::noinline]] int put_value(FNCCALL* call, RETSTG* ret) {
  RoutineCall c;
  if (const int rc = open_call(call, 'F', numeric ? 1 : 0, &c); rc != 0) return rc;
  ParsedFormat& format = c.format;

  const FNCSTR* text = numeric ? nullptr : &text_arg(call, 0);
  const int value_len = numeric ? 8 : low32(text->len);
  // A value of 2^31 bytes or more has no result length: it is refused as a
  // wrong argument, before scratch is taken, rather than sized negative. The
  // parser has resolved a handle by then, so the course is finished as on
  // every other return.
  if (value_len < 0) [[unlikely]] {
    finish_call(call, c);
    return refuse_argument(call, 0);
  }
  int64_t result_len =
      numeric ? format.width : size_text_result(format.name, value_len, &format.width);
  if (format.width < 0) [[unlikely]] {
    result_len = negative_width_result(format.name, numeric ? 0 : value_len, &format.width);
  }

  const int64_t grown = rzfncSetRetstg(ret, result_len);
  if (low32(grown) != 0) return low32(grown);

  const int maxlen = accepted_len(ret);
  const bool staged = result_len > maxlen;
  void* out = staged ? scratch_get(c.pool, result_len) : ret->buf;
  if (staged && out == nullptr) {
    finish_call(call, c);
    return RC_FNC_NOMEMORY;
  }

  const void* in = numeric ? call->args[0].value : text->data;
  XFREQ req = make_request(format, in, value_len, out, static_cast<int32_t>(result_len));
  req.ctl = kXfCtlFormat;
  if (numeric) {
    xfxbpn(&req, format.handle);
  } else {
    xfxbpc(&req, format.handle);
  }

  if (staged) {
    hand_back(ret, out, maxlen);
  } else {
    ret->len = result_len;
  }
  justify(host_gcb(), ret, format.align);
  finish_call(call, c);
  return 0;
}

}  // namespace

// Writes a character or numeric value through a format into the result area,
// cuts a result longer than the host accepts and justifies it on request.
int fncput(FNCCALL* call, RETSTG* ret) {
  if (host_gcb()->notask != 0) return RC_FNC_NOTASK;  // before any argument is read
  if ((call->args[0].flags & kArgNumeric) != 0) return put_value<true>(call, ret);
  return put_value<false>(call, ret);
}
