#include "devhost/engine/context.h"

#include <climits>
#include <cstdint>
#include <string_view>

namespace devhost::engine {

Context::Context() {
  const auto entries = catalog();
  slots_.reserve(entries.size());
  for (const Entry& entry : entries) slots_.push_back(Slot{&entry, 0});
}

Slot* Context::acquire(const Entry& entry) {
  Slot& slot = slots_[static_cast<size_t>(&entry - catalog().data())];
  if (slot.count == INT_MAX) return nullptr;
  ++slot.count;
  return &slot;
}

bool Context::release(const void* handle) {
  // Compared as integers: the handle may point anywhere.
  const auto first = reinterpret_cast<uintptr_t>(slots_.data());
  const auto address = reinterpret_cast<uintptr_t>(handle);
  if (address < first) return false;
  const uintptr_t offset = address - first;
  if (offset % sizeof(Slot) != 0 || offset / sizeof(Slot) >= slots_.size()) return false;
  Slot& slot = slots_[offset / sizeof(Slot)];
  if (slot.count == 0) return false;
  --slot.count;
  return true;
}

int Context::live() const {
  int total = 0;
  for (const Slot& slot : slots_) total += slot.count;
  return total;
}

void ContextDeleter::operator()(Context* ctx) const { delete ctx; }

ContextPtr make_context() { return ContextPtr(new Context()); }

int live_handles(const Context& ctx) { return ctx.live(); }

extern "C" int svc_xfrname(void* xfctx, const char* name, int len, int kind, XFINFO* info,
                           void** handle) {
  if (!xfctx || !handle || len < 0 || (len > 0 && !name)) return kXfBadRequest;
  const Entry* entry = find_entry(std::string_view(name, static_cast<size_t>(len)), kind);
  if (!entry) return kXfUnknown;
  Slot* slot = static_cast<Context*>(xfctx)->acquire(*entry);
  if (!slot) return kXfBadRequest;
  if (info) *info = entry->info;
  *handle = slot;
  return kXfOk;
}

extern "C" int svc_xfrdel(void* xfctx, void* handle) {
  if (!xfctx) return kXfBadRequest;
  return static_cast<Context*>(xfctx)->release(handle) ? kXfOk : kXfBadHandle;
}

}  // namespace devhost::engine
