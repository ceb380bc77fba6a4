// A host task: its TCB, its scratch arena and its format context.
// Tasks share nothing with each other, so each can be driven from its own
// thread; GCB.task names the one the module's calls run for.
#pragma once

#include "devhost/engine/engine.h"
#include "devhost/runtime/scratch_pool.h"
#include "host/records.h"

namespace devhost {

class Task {
 public:
  explicit Task(ScratchOptions scratch = {});
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  TCB* tcb() { return &tcb_; }
  ScratchPool& scratch() { return scratch_; }
  engine::Context& context() { return *context_; }
  // Format handles resolved in this task and not yet released.
  [[nodiscard]] int live_handles() const { return engine::live_handles(*context_); }

 private:
  TCB tcb_{};
  ScratchPool scratch_;
  engine::ContextPtr context_;
};

}  // namespace devhost
