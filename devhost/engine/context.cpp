/*
 * Gives out and takes back a context's handles to catalog entries. The constructor builds one slot
 * per catalog entry, in catalog order. svc_xfrname resolves a name to a slot through find, raises
 * the slot's count and returns the slot's address as the handle. svc_xfrdel maps that address back
 * to a slot by arithmetic and lowers the count.
 */
#include "devhost/engine/context.h"

#include <climits>
#include <cstdint>
#include <string_view>

namespace devhost::engine {

Context::Context() {
  const auto entries = catalog();
  slots_.reserve(entries.size());
  // Handles and last_ are addresses inside slots_, so it must not grow after this loop.
  for (const Entry& entry : entries) slots_.push_back(Slot{&entry, 0});
}

Slot* Context::find(std::string_view name, int kind) {
  if (last_ != nullptr && answers(*last_->entry, listed_name(name), kind)) return last_;
  const Entry* entry = find_entry(name, kind);
  if (!entry) return nullptr;
  // The entry's index in the catalog is its slot's index, because slots_ follows catalog order.
  last_ = &slots_[static_cast<size_t>(entry - catalog().data())];
  return last_;
}

bool Context::acquire(Slot& slot) {
  // Stopping at INT_MAX keeps the increment from overflowing.
  if (slot.count == INT_MAX) return false;
  ++slot.count;
  return true;
}

bool Context::release(const void* handle) {
  // Compared as integers: the handle may point anywhere.
  const auto first = reinterpret_cast<uintptr_t>(slots_.data());
  const auto address = reinterpret_cast<uintptr_t>(handle);
  if (address < first) return false;
  const uintptr_t offset = address - first;
  // A handle must fall exactly on a slot: with 16-byte slots, offset 32 is slot 2 and offset 20 is
  // refused.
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
  // A null name is accepted only when len is 0, which reads as an empty name.
  if (!xfctx || !handle || len < 0 || (len > 0 && !name)) return kXfBadRequest;
  auto* ctx = static_cast<Context*>(xfctx);
  Slot* slot = ctx->find(std::string_view(name, static_cast<size_t>(len)), kind);
  if (!slot) return kXfUnknown;
  if (!Context::acquire(*slot)) return kXfBadRequest;
  if (info) *info = slot->entry->info;
  *handle = slot;
  return kXfOk;
}

extern "C" int svc_xfrdel(void* xfctx, void* handle) {
  if (!xfctx) return kXfBadRequest;
  return static_cast<Context*>(xfctx)->release(handle) ? kXfOk : kXfBadHandle;
}

}  // namespace devhost::engine
