// A call block (FNCCALL) with its arguments, owning their storage.
//
//   devhost::Call call;
//   call.text_value("AB").name("$HEX8.");               // nargs 2, mode 'x'
//   call.number_value(3.5).name("F").width(8).decimals(2);  // nargs 4
//   call.width_null();                                  // argument 2 passed, no value
//   fncput(call.get(), ret.record());
//   EXPECT_TRUE(call.invalid(2));
//
// nargs follows the highest argument set, unless set with nargs(). Text is
// copied into heap blocks of exactly its length, so a read past its end shows
// under a memory checker; value_ref() points at the caller's text instead.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "host/records.h"

namespace devhost {

class Call {
 public:
  Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  Call& text_value(std::string_view text);
  // Argument 0 refers to the caller's bytes, which must outlive the call.
  Call& value_ref(const char* data, int64_t len);
  Call& number_value(double value);
  Call& name(std::string_view text);
  // Argument 1 passed with a null FNCSTR.data.
  Call& name_null();
  Call& width(double value);
  Call& width_null();
  Call& decimals(double value);
  Call& decimals_null();
  Call& nargs(int n);
  Call& mode(uint8_t m);

  FNCCALL* get() { return &call_; }
  [[nodiscard]] int nargs() const { return call_.nargs; }
  // Bit 0 of argument k's status: the module marked it invalid.
  [[nodiscard]] bool invalid(int k) const { return (call_.args[k].status & kArgInvalid) != 0; }
  // The argument the module marked, or -1 when none is.
  [[nodiscard]] int marked() const;
  void clear_status();

 private:
  void passed(int k);
  void set_text(int k, std::string_view text);

  FNCCALL call_{};
  FNCSTR strings_[2]{};
  std::unique_ptr<char[]> texts_[2];
  double numbers_[4]{};
  std::optional<int> fixed_nargs_;
  int highest_ = -1;
};

}  // namespace devhost
