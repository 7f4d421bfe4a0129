// The set of objects alive that were handed out as handles or callback data:
// a pointer is looked up here before anything behind it is read, so a freed or
// foreign pointer is refused without touching its memory.
#pragma once

#include <mutex>
#include <set>

namespace lx {

class LiveSet {
 public:
  LiveSet() = default;
  LiveSet(const LiveSet&) = delete;
  LiveSet& operator=(const LiveSet&) = delete;

  void add(const void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.insert(p);
  }
  void remove(const void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.erase(p);
  }
  // Removes p: true when it was there, so that of two callers only one
  // frees the object.
  bool take(const void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_.erase(p) != 0;
  }
  // False for null.
  bool contains(const void* p) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return p != nullptr && live_.count(p) != 0;
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_.size();
  }

 private:
  mutable std::mutex mutex_;    // guards live_
  std::set<const void*> live_;  // objects between construction and destruction
};

}  // namespace lx
