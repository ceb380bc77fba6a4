// The conversion services: each hands the request to the routine of the
// entry behind the handle, after checking that the entry is of its kind.
#include "devhost/engine/catalog.h"
#include "devhost/engine/context.h"
#include "devhost/engine/engine.h"
#include "devhost/engine/request_io.h"

namespace devhost::engine {
namespace {

thread_local Refusal t_refusal;

int run(XFREQ* req, const void* handle, Service service) {
  if (!req) return kXfBadRequest;
  const Entry* entry = entry_of(handle);
  if (!entry || entry->service != service) {
    // Formats promise their whole output; a refused one gets blanks.
    if (service == Service::kPutChar || service == Service::kPutNum) blank_rest(*req, 0);
    if (service == Service::kReadChar) req->outused = 0;
    return kXfBadHandle;
  }
  return entry->convert(*req, entry->info);
}

}  // namespace

Refusal last_refusal() { return t_refusal; }

int refuse(const XFREQ& req, const char* byte_at, const char* why) {
  t_refusal = {static_cast<int>(byte_at - static_cast<const char*>(req.in)), why};
  return kXfUnreadable;
}

int refuse_text(const char* why) {
  t_refusal = {-1, why};
  return kXfUnreadable;
}

extern "C" int svc_xfxbic(XFREQ* req, void* handle) { return run(req, handle, Service::kReadChar); }
extern "C" int svc_xfxbin(XFREQ* req, void* handle) { return run(req, handle, Service::kReadNum); }
extern "C" int svc_xfxbpc(XFREQ* req, void* handle) { return run(req, handle, Service::kPutChar); }
extern "C" int svc_xfxbpn(XFREQ* req, void* handle) { return run(req, handle, Service::kPutNum); }

}  // namespace devhost::engine
