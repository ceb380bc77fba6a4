/*
 * Fills an FNCCALL one argument at a time: the value at index 0, the name at 1, the width at 2 and
 * the decimals at 3. Each setter points args[k].value at storage the Call owns, or at null for the
 * numeric _null setters. Every setter ends in passed(k), which keeps nargs one past the highest
 * argument set unless nargs() fixed it.
 */
#include "devhost/runtime/call.h"

#include <algorithm>
#include <cstring>

namespace devhost {

Call::Call() { call_.mode = kModeRelease; }

void Call::passed(int k) {
  highest_ = std::max(highest_, k);
  // For example, setting the width (2) after the value (0) gives nargs 3 even though the name was
  // never set.
  if (!fixed_nargs_) call_.nargs = highest_ + 1;
}

void Call::set_text(int k, std::string_view text) {
  // Exactly text.size() bytes are allocated, replacing any earlier copy for slot k; an empty text
  // gets a zero-length block.
  texts_[k] = std::make_unique<char[]>(text.size());
  std::memcpy(texts_[k].get(), text.data(), text.size());
  strings_[k].len = static_cast<int64_t>(text.size());
  strings_[k].data = texts_[k].get();
  call_.args[k].flags = 0;
  call_.args[k].value = &strings_[k];
  passed(k);
}

Call& Call::text_value(std::string_view text) {
  set_text(0, text);
  return *this;
}

Call& Call::value_ref(const char* data, int64_t len) {
  // The owned copy is dropped because strings_[0] now refers to the caller's bytes.
  texts_[0].reset();
  strings_[0].len = len;
  strings_[0].data = data;
  call_.args[0].flags = 0;
  call_.args[0].value = &strings_[0];
  passed(0);
  return *this;
}

Call& Call::number_value(double value) {
  numbers_[0] = value;
  call_.args[0].flags = kArgNumeric;
  call_.args[0].value = &numbers_[0];
  passed(0);
  return *this;
}

Call& Call::name(std::string_view text) {
  set_text(1, text);
  return *this;
}

Call& Call::name_null() {
  texts_[1].reset();
  strings_[1].len = 0;
  strings_[1].data = nullptr;
  call_.args[1].value = &strings_[1];
  passed(1);
  return *this;
}

Call& Call::width(double value) {
  numbers_[2] = value;
  call_.args[2].flags = kArgNumeric;
  call_.args[2].value = &numbers_[2];
  passed(2);
  return *this;
}

Call& Call::width_null() {
  call_.args[2].flags = kArgNumeric;
  // The numeric flag with a null value pointer passes the argument without giving it a value.
  call_.args[2].value = nullptr;
  passed(2);
  return *this;
}

Call& Call::decimals(double value) {
  numbers_[3] = value;
  call_.args[3].flags = kArgNumeric;
  call_.args[3].value = &numbers_[3];
  passed(3);
  return *this;
}

Call& Call::decimals_null() {
  call_.args[3].flags = kArgNumeric;
  call_.args[3].value = nullptr;
  passed(3);
  return *this;
}

Call& Call::nargs(int n) {
  // Once fixed, later setters still raise highest_ but no longer change nargs, even when n is 0.
  fixed_nargs_ = n;
  call_.nargs = n;
  return *this;
}

Call& Call::mode(uint8_t m) {
  call_.mode = m;
  return *this;
}

int Call::marked() const {
  // Only the first four arguments are checked, and the lowest marked index is returned.
  for (int k = 0; k < 4; ++k) {
    if (invalid(k)) return k;
  }
  return -1;
}

void Call::clear_status() {
  for (auto& a : call_.args) a.status = 0;
}

}  // namespace devhost
