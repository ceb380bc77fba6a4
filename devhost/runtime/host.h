// The stand-in QVO host: owns a GCB and everything it points at.
//
// Defaults: every service slot of kSvcVectors x kSvcSlots holds a routine that
// stops the process naming the slot it was reached through; the case and
// character-set services and the format-engine services are installed;
// GCB_TSSVEC bytes start at kTssvecUnset so that a stub's clearing shows;
// the locale has a state with useroutines 0; the host's own task is current.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "devhost/runtime/mem_pool.h"
#include "devhost/runtime/task.h"
#include "host/records.h"
#include "host/services.h"

namespace devhost {

inline constexpr uint8_t kTssvecUnset = 0xFF;
// GCB.rzhandle: never dereferenced, only copied; reads as "RZHANDLE" in memory.
inline void* const kRzHandle = reinterpret_cast<void*>(0x454C444E41485A52ULL);

class Host {
 public:
  explicit Host(ScratchOptions scratch = {});
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  GCB* gcb() { return &gcb_; }
  // The second anchor handed to mcn_main; the module never reads through it.
  void* pidb() { return pidb_.data(); }

  // Installs a routine in a service slot and returns the one it replaces.
  void* set_service(ServiceId id, void* routine);
  template <class R, class... A>
  void* set_service(ServiceId id, R (*routine)(A...)) {
    return set_service(id, reinterpret_cast<void*>(routine));
  }
  [[nodiscard]] void* service(ServiceId id) const;
  // The routine that fills every slot without a service.
  static void* unknown_service();

  [[nodiscard]] uint8_t tssvec(int vector) const { return tssvec_.at(static_cast<size_t>(vector)); }
  void fill_tssvec(uint8_t value) { tssvec_.fill(value); }

  // Locale switches: useroutines of the state, and whether there is a state.
  void set_use_routines(bool on) { state_.useroutines = on ? 1 : 0; }
  void set_locale_state(bool present) { locale_.state = present ? &state_ : nullptr; }
  // Sets GCB.notask; while it is set GCB.task is null.
  void set_notask(bool on);

  MemPool& modpool() { return modpool_; }
  // The host's own task, current unless another one is made current.
  Task& own_task() { return task_; }
  Task& current_task() { return *current_; }
  // Makes `task` current (GCB.task); it must outlive its time as current.
  void set_current_task(Task& task);

 private:
  ServiceFn& slot(ServiceId id);
  const ServiceFn& slot(ServiceId id) const;
  void install_defaults();

  GCB gcb_{};
  std::vector<ServiceFn> slots_;
  std::array<ServiceFn*, kSvcVectors> vectors_{};
  std::array<uint8_t, kSvcVectors> tssvec_{};
  LOCALESTATE state_{};
  LOCALE locale_{};
  std::array<const uint8_t*, 7> xlttabs_{};
  std::array<unsigned char, 64> pidb_{};
  MemPool modpool_;
  Task task_;
  Task* current_ = &task_;
};

}  // namespace devhost
