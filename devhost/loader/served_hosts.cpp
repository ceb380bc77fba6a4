/*
 * Counts, under one lock, the claims on each loaded object; only one Host holds claims at a time,
 * and the entry is erased when its count returns to zero.
 */
#include "devhost/loader/served_hosts.h"

#include <map>
#include <mutex>

namespace devhost::served_hosts {
namespace {

struct Claims {
  const Host* host = nullptr;
  int count = 0;
};

std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::map<const void*, Claims>& objects() {
  static std::map<const void*, Claims> all;
  return all;
}

}  // namespace

bool claim(const void* object, const Host* host) {
  const std::lock_guard guard(lock());
  // An object not yet claimed gets a zero-count entry, which any Host may take.
  Claims& claims = objects()[object];
  if (claims.count > 0 && claims.host != host) return false;
  claims.host = host;
  ++claims.count;
  return true;
}

void release(const void* object) {
  const std::lock_guard guard(lock());
  const auto it = objects().find(object);
  if (it != objects().end() && --it->second.count == 0) objects().erase(it);
}

}  // namespace devhost::served_hosts
