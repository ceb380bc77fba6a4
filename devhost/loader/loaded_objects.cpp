#include "devhost/loader/loaded_objects.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace devhost::loaded_objects {
namespace {

struct Object {
  int holders = 0;
  std::vector<int> fds;  // of the holders that have let go
};

// The lock spans each dlopen and dlclose with its count, so that a handle
// always means the same object while its entry lives.
std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::map<void*, Object>& objects() {
  static std::map<void*, Object> all;
  return all;
}

// Whether the object opened through `fd` is still mapped. A refusal with no
// error means it is not; an error (no descriptor or memory left to look with)
// means the dynamic loader could not tell.
enum class Presence { kLoaded, kGone, kUnknown };

Presence presence(int fd) {
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  (void)dlerror();
  void* still = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return dlerror() == nullptr ? Presence::kGone : Presence::kUnknown;
  dlclose(still);
  return Presence::kLoaded;
}

}  // namespace

void* open(const std::string& descriptor_path) {
  const std::lock_guard guard(lock());
  void* handle = dlopen(descriptor_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) ++objects()[handle].holders;
  return handle;
}

void close(void* handle, int fd) {
  const std::lock_guard guard(lock());
  dlclose(handle);
  const auto it = objects().find(handle);
  Object& object = it->second;
  object.fds.push_back(fd);
  if (--object.holders > 0) return;
  // An object that may still be mapped keeps its names: they stay open.
  if (presence(fd) == Presence::kGone) {
    for (const int f : object.fds) ::close(f);
  }
  objects().erase(it);
}

}  // namespace devhost::loaded_objects
