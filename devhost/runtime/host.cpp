/*
 * Builds the host's global control block. Every service slot starts at the unknown-service stub,
 * the block is pointed at this host's vectors, tables, task and pool, and then the default
 * routines are installed. Slots are reached through vectors_, one row of kSvcSlots per vector in
 * the flat slots_ array, and every access checks the id first. set_service returns the routine it
 * replaced, so a caller can put it back.
 */
#include "devhost/runtime/host.h"

#include "devhost/engine/engine.h"
#include "devhost/runtime/case_services.h"
#include "devhost/runtime/fatal.h"
#include "devhost/runtime/tables.h"

extern "C" void devhost_unknown_service();  // unknown_service.S

namespace devhost {
namespace {

void check_id(ServiceId id) {
  // An id outside the table ends the process through fatal rather than touching memory.
  if (id.vector < 0 || id.vector >= kSvcVectors || id.slot < 0 || id.slot >= kSvcSlots) {
    fatal("no service slot %d/%d: vectors are 0..%d, slots 0..%d", id.vector, id.slot,
          kSvcVectors - 1, kSvcSlots - 1);
  }
}

}  // namespace

// Reached from unknown_service.S with the identifier the stub left in r11.
extern "C" [[noreturn]] void devhost_report_unknown_service(uint64_t ident) {
  // The identifier carries the vector in its upper 32 bits and the slot in its lower 32.
  fatal("the module called host service vector %u slot %u, which this host does not provide",
        static_cast<unsigned>(ident >> 32), static_cast<unsigned>(ident & 0xFFFFFFFFu));
}

Host::Host(ScratchOptions scratch)
    : slots_(static_cast<size_t>(kSvcVectors) * kSvcSlots,
             reinterpret_cast<ServiceFn>(&devhost_unknown_service)),
      task_(scratch) {
  // For example, vector 2's row starts at slots_[2 * kSvcSlots].
  for (int v = 0; v < kSvcVectors; ++v) vectors_[v] = &slots_[static_cast<size_t>(v) * kSvcSlots];
  tssvec_.fill(kTssvecUnset);
  locale_.state = &state_;
  for (int i = 0; i < kTranslations; ++i) {
    // Translation i is stored at xlttabs_ index i + 2; this loop fills nothing below index 2.
    xlttabs_[static_cast<size_t>(i) + 2] = table(static_cast<Translation>(i)).data();
  }
  gcb_.svcvec = vectors_.data();
  gcb_.GCB_TSSVEC = tssvec_.data();
  gcb_.task = task_.tcb();
  gcb_.lcmap = table(Translation::kLower).data();
  gcb_.modpool = modpool_.record();
  gcb_.locale = &locale_;
  gcb_.xlttabs = xlttabs_.data();
  gcb_.rzhandle = kRzHandle;
  // Defaults are installed last, after the vectors exist, and go through set_service so that each
  // id is checked.
  install_defaults();
}

// Each service's slot gets this host's routine of the same name, svc_<name>:
// the case services here, the format engine's in engine::.
void Host::install_defaults() {
  using namespace engine;
#define QVO_INSTALL(name, Name, vector, slot, params) set_service(kSvc##Name, &svc_##name);
  QVO_SERVICES(QVO_INSTALL)
#undef QVO_INSTALL
}

ServiceFn& Host::slot(ServiceId id) {
  check_id(id);
  return vectors_[static_cast<size_t>(id.vector)][id.slot];
}

const ServiceFn& Host::slot(ServiceId id) const {
  check_id(id);
  return vectors_[static_cast<size_t>(id.vector)][id.slot];
}

void* Host::set_service(ServiceId id, void* routine) {
  ServiceFn& s = slot(id);
  void* old = reinterpret_cast<void*>(s);
  // Passing null puts the unknown-service stub back, so set_service never leaves a slot null.
  s = reinterpret_cast<ServiceFn>(routine != nullptr ? routine : unknown_service());
  return old;
}

void* Host::service(ServiceId id) const { return reinterpret_cast<void*>(slot(id)); }

void* Host::unknown_service() { return reinterpret_cast<void*>(&devhost_unknown_service); }

void Host::set_notask(bool on) {
  gcb_.notask = on ? 1 : 0;
  // Turning notask off takes the task from current_, so set_current_task must have run first.
  gcb_.task = on ? nullptr : current_->tcb();
}

void Host::set_current_task(Task& task) {
  current_ = &task;
  // While notask is on, the task is remembered but gcb_.task stays null until set_notask(false).
  if (gcb_.notask == 0) gcb_.task = task.tcb();
}

}  // namespace devhost
