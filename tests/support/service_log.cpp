/*
 * ServiceLog's out-of-line members: the destructor puts back each replaced service routine and
 * frees its recorder, while append and the readers share one mutex, so calls recorded on several
 * threads come back as consistent copies.
 */
#include "tests/support/service_log.h"

#include <algorithm>

namespace devhost {

ServiceLog::~ServiceLog() {
  // The last replacement is undone first.
  for (size_t i = restores_.size(); i-- > 0;) {
    // The slot is restored before detach clears the recorder's log and answer, so no call can
    // reach a recorder whose log is already null.
    host_.set_service(restores_[i].id, restores_[i].routine);
    restores_[i].detach();
  }
}

void ServiceLog::append(ServiceCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

// Returns a copy, so callers read it without holding the lock.
std::vector<ServiceCall> ServiceLog::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> ServiceLog::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const auto& c : calls_) out.emplace_back(c.name);
  return out;
}

size_t ServiceLog::count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                           [&](const ServiceCall& c) { return c.name == name; }));
}

void ServiceLog::clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace devhost
