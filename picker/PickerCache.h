#pragma once
// The album grid's covers: one object per album, kept for the life of the grid. The
// albums are few, so nothing is evicted; a change drops the covers it makes stale.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvane {

template <typename Object>
class PickerCache {
 public:
  using Key = std::size_t;

  // The key of an album's cover: the hash of its local identifier.
  static Key albumKey(const std::string& localIdentifier) { return std::hash<std::string>{}(localIdentifier); }

  const Object* objectForKey(Key key) const {
    const auto it = simpleCache_.find(key);
    return it == simpleCache_.end() ? nullptr : &it->second;
  }
  void setObjectForKey(Object object, Key key) { simpleCache_.insert_or_assign(key, std::move(object)); }
  void removeObjectForKey(Key key) { simpleCache_.erase(key); }
  void removeAllObjects() { simpleCache_.clear(); }
  std::size_t count() const { return simpleCache_.size(); }

 private:
  std::unordered_map<Key, Object> simpleCache_;
};

}  // namespace orvane
