/*
 * Puts wrapper routines into the host's service slots and takes them out again. Each constructor
 * saves the routine a slot held and installs a wrapper, and each destructor puts the saved
 * routines back. A wrapper finds its watch through a thread-local pointer, calls the saved routine
 * through routine(k), and records the request and the answer. It then returns the same result to
 * the module. Watches nest: each keeps the pointer it displaced and restores it when it ends.
 */
#include "devhost/qvohost/watch.h"

#include <climits>
#include <cstring>
#include <type_traits>

#include "host/services.h"

namespace qvohost {
namespace {

// The services' own signatures, as the module's stubs declare them.
using ConvertFn = decltype(&xfxbic);
using SplitFn = decltype(&znamsuf);
using NumberFn = decltype(&wzrlchr);
using ResolveFn = decltype(&xfrname);
// All four conversion services share one signature, so one template wrapper and one pointer type
// serve every slot.
static_assert(std::is_same_v<ConvertFn, decltype(&xfxbin)>);
static_assert(std::is_same_v<ConvertFn, decltype(&xfxbpc)>);
static_assert(std::is_same_v<ConvertFn, decltype(&xfxbpn)>);

// The order is a contract: index k here is also the index into old_ and the kSlot template
// argument, with informats at 0 and 1 and formats at 2 and 3.
constexpr ServiceId kConversionSlots[] = {kSvcXfxbic, kSvcXfxbin, kSvcXfxbpc, kSvcXfxbpn};
constexpr ServiceId kNameSlots[] = {kSvcZnamsuf, kSvcWzrlchr, kSvcXfrname};

// The services find their watch here; qvohost runs one call at a time per thread.
thread_local ConversionWatch* t_conversions = nullptr;
thread_local NameWatch* t_names = nullptr;

// kSlot picks the saved routine to forward to; the wrapper relies on t_conversions having been set
// by a constructor or by start().
template <Conversion kKind, int kSlot>
int watched_conversion(XFREQ* req, void* handle) {
  ConversionWatch* w = t_conversions;
  const int result = reinterpret_cast<ConvertFn>(w->routine(kSlot))(req, handle);
  // A null request is forwarded but not recorded, so last() keeps the request before it.
  if (req != nullptr) w->note(kKind, *req, handle, result);
  return result;
}

int watched_split(int mode, const char* name, int len, char* base, int baselen, int* width) {
  NameWatch* w = t_names;
  const int result =
      reinterpret_cast<SplitFn>(w->routine(0))(mode, name, len, base, baselen, width);
  NameReport& r = w->report();
  r.split = true;
  r.split_result = result;
  // The width is read only on a positive result with a non-null pointer; otherwise -1 records that
  // no width was split off.
  r.split_width = result > 0 && width != nullptr ? *width : -1;
  return result;
}

int watched_number(const char* text, int len, int zero, int* count, int64_t* value) {
  NameWatch* w = t_names;
  const int result = reinterpret_cast<NumberFn>(w->routine(1))(text, len, zero, count, value);
  NameReport& r = w->report();
  r.point = true;
  r.point_result = result;
  r.point_count = count != nullptr ? *count : 0;
  r.point_value = value != nullptr ? *value : 0;
  return result;
}

int watched_resolve(void* xfctx, const char* name, int len, int kind, XFINFO* info, void** handle) {
  NameWatch* w = t_names;
  const int result =
      reinterpret_cast<ResolveFn>(w->routine(2))(xfctx, name, len, kind, info, handle);
  NameReport& r = w->report();
  r.resolved = true;
  // The name is copied into the report; a null name or a length of 0 or less records an empty
  // name.
  r.name.assign(name != nullptr && len > 0 ? std::string(name, static_cast<size_t>(len)) : "");
  r.kind = kind;
  r.result = result;
  // info is kept only when the name resolved (result 0); otherwise the report keeps whatever info
  // held before.
  if (result == 0 && info != nullptr) r.info = *info;
  return result;
}

}  // namespace

ConversionWatch::ConversionWatch(devhost::Host& host, Watched which, int64_t full_from)
    : host_(host), first_(which == Watched::kInformats ? 0 : 2), full_from_(full_from) {
  if (which == Watched::kInformats) {
    old_[0] = host_.set_service(kConversionSlots[0], &watched_conversion<Conversion::kReadText, 0>);
    old_[1] =
        host_.set_service(kConversionSlots[1], &watched_conversion<Conversion::kReadNumber, 1>);
  } else {
    old_[2] = host_.set_service(kConversionSlots[2], &watched_conversion<Conversion::kPutText, 2>);
    old_[3] =
        host_.set_service(kConversionSlots[3], &watched_conversion<Conversion::kPutNumber, 3>);
  }
  previous_ = t_conversions;
  t_conversions = this;
}

ConversionWatch::~ConversionWatch() {
  for (int k = first_; k < first_ + 2; ++k) {
    host_.set_service(kConversionSlots[k], old_[static_cast<size_t>(k)]);
  }
  // The previous watch is restored only while this one is still current, so a later start() on
  // another watch is not undone.
  if (t_conversions == this) t_conversions = previous_;
}

void ConversionWatch::start() {
  last_.kind = Conversion::kNone;
  // Rebinding the pointer lets one of several live watches take the reports again after another
  // watch was made current.
  t_conversions = this;
}

// Measured here, while the handle is still held: the module may release it
// right after the conversion.
void ConversionWatch::note(Conversion kind, const XFREQ& req, void* handle, int result) {
  last_ = {kind, req.in, req.inlen, req.w, req.d, req.outlen, -1, result};
  // The number is copied only when inlen holds a whole double; otherwise number keeps the 0 that
  // the assignment above gave it.
  if (kind == Conversion::kPutNumber && req.in != nullptr &&
      req.inlen >= static_cast<int32_t>(sizeof last_.number)) {
    memcpy(&last_.number, req.in, sizeof last_.number);
  }
  if (result != 0) return;
  // A read-text result is measured when its room was at least full_from_ bytes and all of it was
  // used. For example, outlen 200 with outused 200 is measured, but outused 199 is not; with the
  // default full_from_ of 0, every full output is measured.
  if (kind == Conversion::kReadText && req.outlen >= full_from_ && req.outused >= req.outlen) {
    last_.whole = whole_length(req, handle, 0, req.w);
  } else if (kind == Conversion::kPutText && measure_formats_) {
    last_.whole = whole_length(req, handle, 2, -1);
  }
}

int64_t ConversionWatch::whole_length(const XFREQ& req, void* handle, int slot, int width) const {
  XFREQ measure = req;
  measure.w = width;
  measure.out = nullptr;  // the engine then counts the whole result, writing nothing
  measure.outlen = INT_MAX;
  measure.outused = 0;
  // The saved routine is called directly rather than through the wrapper, so measuring never
  // records a request or overwrites last_.
  const int result = reinterpret_cast<ConvertFn>(old_[static_cast<size_t>(slot)])(&measure, handle);
  return result == 0 ? measure.outused : -1;
}

NameWatch::NameWatch(devhost::Host& host) : host_(host) {
  old_[0] = host_.set_service(kNameSlots[0], &watched_split);
  old_[1] = host_.set_service(kNameSlots[1], &watched_number);
  old_[2] = host_.set_service(kNameSlots[2], &watched_resolve);
  previous_ = t_names;
  t_names = this;
}

NameWatch::~NameWatch() {
  for (size_t k = 0; k < old_.size(); ++k) host_.set_service(kNameSlots[k], old_[k]);
  // Unlike ConversionWatch, this restores t_names without checking that it still points here.
  t_names = previous_;
}

}  // namespace qvohost
