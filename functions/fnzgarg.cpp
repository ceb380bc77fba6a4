#include <cstring>

#include "functions/keys.h"
#include "host/anchor.h"
#include "host/exports.h"
#include "host/services.h"

namespace {

constexpr int kBaseLen = 32;
constexpr double kIntMax = 2147483647.0;

struct NameText {
  const char* data;
  int len;
};

// A width or decimals argument as an int, or -1 when it is missing, not a
// number or too large in magnitude.
int int_argument(const FNCARG& arg) {
  const auto* value = static_cast<const double*>(arg.value);
  if (value == nullptr) return -1;
  const double d = *value;
  if (d != d || d > kIntMax || d < -kIntMax) return -1;
  return static_cast<int>(d);
}

// Trims a name that starts with a blank, splits off the alignment suffix and
// leaves the name, upper-cased, in the 43-byte buffer.
void take_name(const FNCSTR& arg, char* name, char* align) {
  const int full = static_cast<int32_t>(arg.len);
  NameText text{arg.data, full};
  if (text.len > 0 && text.data[0] == ' ') {
    int trimmed = 0;
    int start = 0;
    // Mode n only locates the content; it writes nothing.
    wzstjls(const_cast<char*>(text.data), text.len, 'n', &trimmed, &start);
    text.data += start;
    text.len = trimmed;
  }
  const int dash = wzstpos(text.data, text.len, '-');
  if (dash >= 0) {
    const long after = (text.data - arg.data) + dash + 1;  // in the whole argument
    if (after < full) *align = arg.data[after];
    text.len = dash;
  }
  vzmp(text.data, text.len, name, kNameLen);
  wztxxlt(2, name, name, kNameLen);
}

// Puts the "$" of a character name in front, or refuses one on a numeric
// name, and supplies the default name F for an empty one.
bool settle_dollar(char* name, int numeric) {
  if (numeric != 0) {
    if (name[0] == '$') return false;
    if (vzatl(' ', name, kNameLen) != 0) name[0] = 'F';
    return true;
  }
  if (name[0] != '$') {
    memmove(name + 1, name, kNameLen - 1);
    name[0] = '$';
    if (vzatl(' ', name + 1, kNameLen - 1) != 0) name[1] = 'F';
  }
  return true;
}

// Reads decimals after the first point (when no non-negative decimals are
// set) and returns the length of the name before the point.
int take_decimals(const char* name, int* decimals) {
  const int point = wzstpos(name, kNameLen, '.');
  if (point < 0) return wzstrip(name, kNameLen);
  int count = 0;
  int64_t value = 0;
  if (wzrlchr(name + point + 1, kNameLen - 1 - point, 0, &count, &value) == 0 && count != 0 &&
      *decimals < 0) {
    *decimals = static_cast<int32_t>(value);
  }
  return point;
}

bool width_ok(int width, const XFINFO& info) {
  if (info.maxw == 32767 && width > 32767) return true;
  return width >= info.minw && width <= info.maxw;
}

}  // namespace

// Decodes the format or informat named by argument 1, settles width and
// decimals from arguments 2 and 3, the name and the format's attributes, and
// checks them. Returns 0, or the number of the argument that is wrong.
int fnzgarg(FNCCALL* call, char* name, int kind, int numeric, int* width, int* decimals,
            void** handle, char* align) {
  *align = 'n';
  const int nargs = call->nargs;
  const auto* text = nargs >= 2 ? static_cast<const FNCSTR*>(call->args[1].value) : nullptr;
  if (text != nullptr && text->data != nullptr) {
    take_name(*text, name, align);
  } else {
    memset(name, ' ', kNameLen);
    if (numeric == 0) name[0] = '$';
  }
  if (!settle_dollar(name, numeric)) return 1;

  int w = nargs >= 3 ? int_argument(call->args[2]) : -1;
  int d = nargs == 4 ? int_argument(call->args[3]) : -1;
  int len = take_decimals(name, &d);

  char base[kBaseLen];
  int suffix = 0;
  if (znamsuf(3, name, len, base, kBaseLen, &suffix) > 0 && w < 0) w = suffix;
  vzmp(base, kBaseLen, name, kNameLen);
  len = wzstrip(name, kNameLen);

  const GCB* gcb = host_gcb();
  if (gcb->notask != 0) return 1;  // no task, no format context to resolve in
  XFINFO info;
  if (xfrname(gcb->task->xfctx, name, len, kind, &info, handle) != 0) return 1;

  const int width_fail = nargs >= 3 ? 2 : 1;
  if (w != -1) {
    if (!width_ok(w, info)) return width_fail;
  } else if (!is_value_width_name(name)) {
    w = info.defw;
    if (w != -1 && (w < info.minw || w > info.maxw)) return width_fail;
  }

  if (d == -1) d = info.defd;
  const int decimals_fail = nargs == 4 ? 3 : 1;
  if (kind == 'F' && w != -1 && d > w && (info.flags & kXfDecimalsOverWidth) == 0) {
    return decimals_fail;
  }
  if (d < info.mind || d > info.maxd) return decimals_fail;

  *width = w;
  *decimals = d;
  return 0;
}
