// The stand-in host's format engine: a catalog of formats and informats and
// the services the module reaches through its stubs. Each service has the C
// signature of the stub that leads to it (host/services.h).
//
// The services are also the engine's direct API: resolve a name once with
// svc_xfrname, then call svc_xfxbic, svc_xfxbin, svc_xfxbpc or svc_xfxbpn with
// the handle as often as wanted. CATALOG.md lists the formats and informats.
#pragma once

#include <memory>

#include "host/records.h"

namespace devhost::engine {

// A task's format context: owns the handles that xfrname hands out until
// xfrdel or the context's end. TCB.xfctx points at one.
class Context;

struct ContextDeleter {
  void operator()(Context* ctx) const;
};
using ContextPtr = std::unique_ptr<Context, ContextDeleter>;

ContextPtr make_context();
// Handles resolved and not yet released (a shared handle counts once per resolve).
int live_handles(const Context& ctx);

// Results of the services; the callers only tell 0 from the rest.
inline constexpr int kXfOk = 0;
inline constexpr int kXfUnreadable = 1;  // the text is not readable by the informat
inline constexpr int kXfUnknown = 2;     // no such format or informat
inline constexpr int kXfBadHandle = 3;   // null, released, foreign (xfrdel) or wrong-kind handle
inline constexpr int kXfBadRequest = 4;  // a request the service cannot carry out

// Why an informat refused its text: the offset in the request's input of the
// byte at fault (-1 when the fault is in the text as a whole) and what is
// wrong, worded to follow "byte N 'c' " when there is a byte.
struct Refusal {
  int at = -1;
  const char* why = "";
};

// The refusal of the last informat request of this thread that failed with
// kXfUnreadable.
Refusal last_refusal();

extern "C" {
int svc_xfrname(void* xfctx, const char* name, int len, int kind, XFINFO* info, void** handle);
int svc_xfrdel(void* xfctx, void* handle);
int svc_znamsuf(int mode, const char* name, int len, char* base, int baselen, int* width);
int svc_wzrlchr(const char* text, int len, int zero, int* count, int64_t* value);
int svc_xfxbic(XFREQ* req, void* handle);
int svc_xfxbin(XFREQ* req, void* handle);
int svc_xfxbpc(XFREQ* req, void* handle);
int svc_xfxbpn(XFREQ* req, void* handle);
}

}  // namespace devhost::engine
