// A task's format context and the handles it hands out. A handle is the
// address of the context's slot for one catalog entry; resolving the same
// entry again shares the slot and raises its count.
#pragma once

#include <string_view>
#include <vector>

#include "devhost/engine/catalog.h"
#include "devhost/engine/engine.h"

namespace devhost::engine {

struct Slot {
  const Entry* entry;
  int count;
};

class Context {
 public:
  Context();

  // The slot of the entry that name resolves to for kind 'F' or 'I'
  // (find_entry), or null.
  Slot* find(std::string_view name, int kind);
  // Raises the count of slot; false when the count is full.
  static bool acquire(Slot& slot);
  // Lowers the count of the slot that handle addresses; false when handle
  // is not one of this context's slots or has no count left.
  bool release(const void* handle);
  [[nodiscard]] int live() const;

 private:
  std::vector<Slot> slots_;  // one per catalog entry, never resized
  // The slot that find found last: a stream resolves the same name for
  // every value, and checking one entry costs less than a search.
  Slot* last_ = nullptr;
};

// The entry behind a handle that the conversion services receive, or null
// for a null handle or one released as often as it was resolved.
inline const Entry* entry_of(const void* handle) {
  const auto* slot = static_cast<const Slot*>(handle);
  return slot != nullptr && slot->count > 0 ? slot->entry : nullptr;
}

}  // namespace devhost::engine
