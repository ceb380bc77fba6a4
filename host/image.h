// Layouts of the blocks a host reads when it loads the module.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Image information block, returned by the entry point.
struct MCNINFO {
  char eyecatcher[24];       // 0: "QVO_Image_Information=" and two NULs
  uint32_t word24;           // 24
  unsigned char zero28[4];   // 28
  int64_t eight;             // 32: 8
  char release[6];           // 40: short release "d.dd"
  char release_id[20];       // 46: full release identifier
  char build_date[12];       // 66: "Mon dd yyyy"
  unsigned char zero78[18];  // 78
  const void* const* pcns;   // 96: the entry list
  const char* copyright;     // 104
  char digits[8];            // 112
};

// Entry descriptor naming the registration routine.
struct PCNENTRY {
  unsigned char head[8];  // 0: 00 00 FF FF FF FF FF FF
  int64_t w8;             // 8: 1024
  int64_t w16;            // 16: 1024
  char name[16];          // 24: "qvowupif", NUL-padded
  void* (*routine)();     // 40
  int64_t w48;            // 48: 1
  int64_t w56;            // 56
  int64_t w64;            // 64
  int64_t w72;            // 72: 15
};

// Function table handed to the host by the registration routine.
struct FNCTAB {
  unsigned char head[8];  // 0: left as the pool handed it out
  void* fncinpc;          // 8
  void* fncinpn;          // 16
  void* fncput_c;         // 24
  void* fncput_n;         // 32
};

// Version-control record copied out by rzvercn1.
struct VERCON {
  const char* release_id;   // 0
  const char* location;     // 8
  const char* empty16;      // 16
  int64_t build_time;       // 24: seconds since the epoch, UTC
  const char* code4;        // 32
  const char* token1;       // 40
  const char* code3;        // 48
  const char* token2;       // 56
  const char* empty64;      // 64
  const char* version;      // 72: "version"
  const char* colons;       // 80: "::"
  const char* empty88;      // 88
  const char* hotfix;       // 96
  const char* token3;       // 104
  const char* description;  // 112
  const char* code5;        // 120
  const char* build_text;   // 128: build time as local time
  int64_t zero[9];          // 136
};

}  // extern "C"

inline constexpr char kEyeCatcher[] = "QVO_Image_Information=";
inline constexpr int64_t kFnctabAllocFlags = 0x2006;

static_assert(offsetof(MCNINFO, word24) == 24);
static_assert(offsetof(MCNINFO, zero28) == 28);
static_assert(offsetof(MCNINFO, eight) == 32);
static_assert(offsetof(MCNINFO, release) == 40);
static_assert(offsetof(MCNINFO, release_id) == 46);
static_assert(offsetof(MCNINFO, build_date) == 66);
static_assert(offsetof(MCNINFO, zero78) == 78);
static_assert(offsetof(MCNINFO, pcns) == 96);
static_assert(offsetof(MCNINFO, copyright) == 104);
static_assert(offsetof(MCNINFO, digits) == 112);
static_assert(sizeof(MCNINFO) == 120);
static_assert(offsetof(PCNENTRY, w8) == 8);
static_assert(offsetof(PCNENTRY, w16) == 16);
static_assert(offsetof(PCNENTRY, name) == 24);
static_assert(offsetof(PCNENTRY, routine) == 40);
static_assert(offsetof(PCNENTRY, w48) == 48);
static_assert(offsetof(PCNENTRY, w56) == 56);
static_assert(offsetof(PCNENTRY, w64) == 64);
static_assert(offsetof(PCNENTRY, w72) == 72);
static_assert(sizeof(PCNENTRY) == 80);
static_assert(offsetof(FNCTAB, fncinpc) == 8);
static_assert(offsetof(FNCTAB, fncinpn) == 16);
static_assert(offsetof(FNCTAB, fncput_c) == 24);
static_assert(offsetof(FNCTAB, fncput_n) == 32);
static_assert(sizeof(FNCTAB) == 40);
static_assert(offsetof(VERCON, build_time) == 24);
static_assert(offsetof(VERCON, hotfix) == 96);
static_assert(offsetof(VERCON, build_text) == 128);
static_assert(offsetof(VERCON, zero) == 136);
static_assert(sizeof(VERCON) == 208);
