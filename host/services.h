// The host services the module calls. Each name is an exported stub that
// clears GCB.GCB_TSSVEC[vector] and jumps to GCB.svcvec[vector][slot] with the
// caller's arguments untouched. The service also finds the identifier
// vector * 2^32 + slot in register r11, which the calling convention leaves
// free at a call.
#pragma once

#include <cstdint>

#include "host/records.h"

struct ServiceId {
  int vector;
  int slot;
};

inline constexpr ServiceId kSvcWzrlchr{0, 320};
inline constexpr ServiceId kSvcWzstrlo{0, 330};
inline constexpr ServiceId kSvcWzstrup{0, 331};
inline constexpr ServiceId kSvcWzsxcch{4, 7};
inline constexpr ServiceId kSvcWzsxrch{4, 39};
inline constexpr ServiceId kSvcXfxbic{39, 19};
inline constexpr ServiceId kSvcXfxbin{39, 20};
inline constexpr ServiceId kSvcXfxbpc{39, 21};
inline constexpr ServiceId kSvcXfxbpn{39, 22};
inline constexpr ServiceId kSvcXfrdel{39, 25};
inline constexpr ServiceId kSvcXfrname{39, 27};
inline constexpr ServiceId kSvcZnamsuf{39, 192};

// Vectors and slots a host must provide: vectors 0..39, slots 0..331.
inline constexpr int kSvcVectors = 40;
inline constexpr int kSvcSlots = 332;

constexpr uint64_t service_ident(ServiceId id) {
  return (static_cast<uint64_t>(id.vector) << 32) | static_cast<uint32_t>(id.slot);
}

extern "C" {
// Reads a signed decimal number; 0 when read, *count nonzero when digits were found.
int wzrlchr(const char* text, int len, int zero, int* count, int64_t* value);
int wzstrlo(char* buf, int len);
int wzstrup(char* buf, int len);
int wzsxcch(const char* src, int srclen, char* dst, int dstlen, int one);
int wzsxrch(const char* src, int srclen, char* dst, int dstlen, int one);
int xfxbic(XFREQ* req, void* handle);
int xfxbin(XFREQ* req, void* handle);
int xfxbpc(XFREQ* req, void* handle);
int xfxbpn(XFREQ* req, void* handle);
int xfrdel(void* xfctx, void* handle);
int xfrname(void* xfctx, const char* name, int len, int kind, XFINFO* info, void** handle);
int znamsuf(int mode, const char* name, int len, char* base, int baselen, int* width);
}
