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

bool still_loaded(int fd) {
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  void* still = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return false;
  dlclose(still);
  return true;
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
  if (!still_loaded(fd)) {
    for (const int f : object.fds) ::close(f);
  }
  objects().erase(it);
}

}  // namespace devhost::loaded_objects
