// A task's format context and the handles it hands out. A handle is the
// address of the context's slot for one catalog entry; resolving the same
// entry again shares the slot and raises its count.
#pragma once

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

  // The slot of entry with its count raised, or null when the count is full.
  Slot* acquire(const Entry& entry);
  // Lowers the count of the slot that handle addresses; false when handle
  // is not one of this context's slots or has no count left.
  bool release(const void* handle);
  [[nodiscard]] int live() const;

 private:
  std::vector<Slot> slots_;  // one per catalog entry, never resized
};

// The entry behind a handle that the conversion services receive, or null
// for a null handle or one released as often as it was resolved.
inline const Entry* entry_of(const void* handle) {
  const auto* slot = static_cast<const Slot*>(handle);
  return slot != nullptr && slot->count > 0 ? slot->entry : nullptr;
}

}  // namespace devhost::engine
