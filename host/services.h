// The host services the module calls, as service_list.h lists them. Each name
// is an exported stub that clears GCB.GCB_TSSVEC[vector] and jumps to
// GCB.svcvec[vector][slot] with the caller's arguments untouched. The service also finds the
// identifier vector * 2^32 + slot in register r11, which the calling convention leaves free at a
// call.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/service_list.h"

struct ServiceId {
  int vector;
  int slot;
};

// kSvcWzrlchr{0, 320} and so on.
#define QVO_SERVICE_ID(name, Name, vector, slot, params) \
  inline constexpr ServiceId kSvc##Name{vector, slot};
QVO_SERVICES(QVO_SERVICE_ID)
#undef QVO_SERVICE_ID

// Vectors and slots a host must provide: vectors 0..39, slots 0..331.
inline constexpr int kSvcVectors = 40;
inline constexpr int kSvcSlots = 332;

constexpr uint64_t service_ident(ServiceId id) {
  return (static_cast<uint64_t>(id.vector) << 32) | static_cast<uint32_t>(id.slot);
}

// The stubs, called like the services themselves.
#define QVO_SERVICE_DECL(name, Name, vector, slot, params) int name params;
extern "C" {
QVO_SERVICES(QVO_SERVICE_DECL)
}
#undef QVO_SERVICE_DECL
