/*
 * Ties the TCB to the task's own scratch record and format context.
 */
#include "devhost/runtime/task.h"

namespace devhost {

Task::Task(ScratchOptions scratch) : scratch_(scratch), context_(engine::make_context()) {
  tcb_.scratch = scratch_.record();
  tcb_.xfctx = context_.get();
}

}  // namespace devhost
