// Record layouts shared with the QVO host. The host fixes every position;
// each field's offset is checked below, and fields the module never touches
// are left as opaque padding.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct MEMPOOL;
struct SCRPOOL;
struct XFREQ;

using MemAllocFn = void* (*)(MEMPOOL* pool, int64_t size, int64_t flags);
using MemReallocFn = void* (*)(MEMPOOL* pool, void* old, int64_t size, int64_t flags);
using ScrAllocFn = void* (*)(SCRPOOL* pool, int64_t size, int64_t flags);
using ScrReleaseFn = void (*)(SCRPOOL* pool, void* mark);

// A host memory pool; its routines take the pool itself as first argument.
struct MEMPOOL {
  MemAllocFn alloc;        // 0
  unsigned char pad8[32];  // 8
  MemReallocFn realloc;    // 40
};

// One block of a scratch pool; its data area starts right after the record.
struct SCRBLK {
  unsigned char pad0[8];  // 0
  unsigned char* next;    // 8: first free byte
  int64_t left;           // 16: free bytes left (may go negative)
  int64_t size;           // 24: size of the data area
};

// A task's mark-and-release scratch arena.
struct SCRPOOL {
  SCRBLK* blk;           // 0: current block, or null
  unsigned char* last;   // 8: last address handed out in line
  ScrAllocFn alloc;      // 16
  ScrReleaseFn release;  // 24
};

struct TCB {
  unsigned char pad0[88];    // 0
  SCRPOOL* scratch;          // 88
  unsigned char pad96[176];  // 96
  void* xfctx;               // 272: the task's format context (opaque)
};

struct LOCALESTATE {
  unsigned char pad0[72];  // 0
  uint8_t useroutines;     // 72: nonzero sends case translation to host routines
  unsigned char pad73[7];  // 73
};

struct LOCALE {
  unsigned char pad0[24];  // 0
  LOCALESTATE* state;      // 24: current locale state, or null
};

using ServiceFn = void (*)();

struct GCB {
  ServiceFn** svcvec;             // 0: routine tables indexed by vector, then slot
  uint8_t* GCB_TSSVEC;            // 8: one byte per vector, cleared by each stub
  unsigned char pad16[16];        // 16
  TCB* task;                      // 32: valid only while notask is zero
  unsigned char pad40[16];        // 40
  const uint8_t* lcmap;           // 56: byte -> lower-case byte
  unsigned char pad64[16];        // 64
  MEMPOOL* modpool;               // 80
  unsigned char pad88[16];        // 88
  LOCALE* locale;                 // 104
  unsigned char pad112[104];      // 112
  const uint8_t* const* xlttabs;  // 216: entries 2..6 serve translation indexes 0..4
  unsigned char pad224[432];      // 224
  void* rzhandle;                 // 656
  unsigned char pad664[96];       // 664
  uint64_t notask;                // 760
};

// A character value: blank-padded text, never terminated.
struct FNCSTR {
  unsigned char pad0[8];  // 0
  int64_t len;            // 8: only the low 32 bits are used, as a signed int
  const char* data;       // 16
};

struct FNCARG {
  uint8_t flags;          // 0: bit 0 set when the argument is numeric
  uint8_t status;         // 1: bit 0 set by the module for an invalid argument
  unsigned char pad2[6];  // 2
  void* value;            // 8: FNCSTR* for text, double* for a number
};

struct FNCCALL {
  unsigned char pad0[24];  // 0
  uint8_t mode;            // 24: 'x' releases the resolved format at the end
  unsigned char pad25[7];  // 25
  int32_t nargs;           // 32
  unsigned char pad36[4];  // 36
  FNCARG args[4];          // 40: value, name, width, decimals
};

// The result area of the functions that return text.
struct RETSTG {
  int64_t maxlen;  // 0
  int64_t len;     // 8
  char* buf;       // 16
  MEMPOOL* pool;   // 24: null when buf is fixed at maxlen bytes
  int64_t cap;     // 32
};

// One conversion request to the format engine.
struct XFREQ {
  int32_t w;                // 0
  int32_t d;                // 4
  const void* in;           // 8
  int32_t inlen;            // 16
  unsigned char pad20[4];   // 20
  void* out;                // 24
  int32_t outlen;           // 32
  int32_t outused;          // 36
  unsigned char pad40[16];  // 40
  int32_t ctl;              // 56
  unsigned char pad60[20];  // 60
};

// Attributes of a resolved format or informat.
struct XFINFO {
  int16_t minw;     // 0
  int16_t maxw;     // 2
  int16_t defw;     // 4: -1 when none
  int16_t unused6;  // 6
  int16_t mind;     // 8
  int16_t maxd;     // 10
  int16_t defd;     // 12
  uint16_t flags;   // 14
};

}  // extern "C"

// Bit of XFINFO.flags: decimals may exceed the width.
inline constexpr uint16_t kXfDecimalsOverWidth = 0x200;
// Bits of FNCARG.flags and FNCARG.status.
inline constexpr uint8_t kArgNumeric = 0x01;
inline constexpr uint8_t kArgInvalid = 0x01;
// FNCCALL.mode that releases the resolved format at the end of the call.
inline constexpr uint8_t kModeRelease = 'x';
// XFREQ.ctl for requests to the format (output) services.
inline constexpr int32_t kXfCtlFormat = 16;

static_assert(offsetof(MEMPOOL, alloc) == 0);
static_assert(offsetof(MEMPOOL, realloc) == 40);
static_assert(offsetof(SCRBLK, next) == 8);
static_assert(offsetof(SCRBLK, left) == 16);
static_assert(offsetof(SCRBLK, size) == 24);
static_assert(sizeof(SCRBLK) == 32);
static_assert(offsetof(SCRPOOL, blk) == 0);
static_assert(offsetof(SCRPOOL, last) == 8);
static_assert(offsetof(SCRPOOL, alloc) == 16);
static_assert(offsetof(SCRPOOL, release) == 24);
static_assert(offsetof(TCB, scratch) == 88);
static_assert(offsetof(TCB, xfctx) == 272);
static_assert(offsetof(LOCALESTATE, useroutines) == 72);
static_assert(offsetof(LOCALE, state) == 24);
static_assert(offsetof(GCB, svcvec) == 0);
static_assert(offsetof(GCB, GCB_TSSVEC) == 8);
static_assert(offsetof(GCB, task) == 32);
static_assert(offsetof(GCB, lcmap) == 56);
static_assert(offsetof(GCB, modpool) == 80);
static_assert(offsetof(GCB, locale) == 104);
static_assert(offsetof(GCB, xlttabs) == 216);
static_assert(offsetof(GCB, rzhandle) == 656);
static_assert(offsetof(GCB, notask) == 760);
static_assert(offsetof(FNCSTR, len) == 8);
static_assert(offsetof(FNCSTR, data) == 16);
static_assert(offsetof(FNCARG, flags) == 0);
static_assert(offsetof(FNCARG, status) == 1);
static_assert(offsetof(FNCARG, value) == 8);
static_assert(sizeof(FNCARG) == 16);
static_assert(offsetof(FNCCALL, mode) == 24);
static_assert(offsetof(FNCCALL, nargs) == 32);
static_assert(offsetof(FNCCALL, args) == 40);
static_assert(offsetof(FNCCALL, args[3]) == 88);
static_assert(offsetof(RETSTG, maxlen) == 0);
static_assert(offsetof(RETSTG, len) == 8);
static_assert(offsetof(RETSTG, buf) == 16);
static_assert(offsetof(RETSTG, pool) == 24);
static_assert(offsetof(RETSTG, cap) == 32);
static_assert(offsetof(XFREQ, w) == 0);
static_assert(offsetof(XFREQ, d) == 4);
static_assert(offsetof(XFREQ, in) == 8);
static_assert(offsetof(XFREQ, inlen) == 16);
static_assert(offsetof(XFREQ, out) == 24);
static_assert(offsetof(XFREQ, outlen) == 32);
static_assert(offsetof(XFREQ, outused) == 36);
static_assert(offsetof(XFREQ, ctl) == 56);
static_assert(sizeof(XFREQ) == 80);
static_assert(offsetof(XFINFO, minw) == 0);
static_assert(offsetof(XFINFO, maxw) == 2);
static_assert(offsetof(XFINFO, defw) == 4);
static_assert(offsetof(XFINFO, mind) == 8);
static_assert(offsetof(XFINFO, maxd) == 10);
static_assert(offsetof(XFINFO, defd) == 12);
static_assert(offsetof(XFINFO, flags) == 14);
static_assert(sizeof(XFINFO) == 16);
