#pragma once
// The answer of a fetch: a snapshot of objects in the requested order, which remembers
// its query so that a later change can be described relative to it.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace photos {

template <typename T>
class FetchResult {
 public:
  using Query = std::function<std::vector<T>()>;

  FetchResult() = default;
  FetchResult(std::vector<T> objects, Query query) : objects_(std::move(objects)), query_(std::move(query)) {}

  std::size_t count() const { return objects_.size(); }
  bool empty() const { return objects_.empty(); }
  const T& operator[](std::size_t i) const { return objects_[i]; }
  const T* firstObject() const { return objects_.empty() ? nullptr : &objects_.front(); }
  const T* lastObject() const { return objects_.empty() ? nullptr : &objects_.back(); }
  const std::vector<T>& objects() const { return objects_; }
  auto begin() const { return objects_.begin(); }
  auto end() const { return objects_.end(); }

  // The same query run again now.
  FetchResult refetched() const { return query_ ? FetchResult(query_(), query_) : *this; }

 private:
  std::vector<T> objects_;
  Query query_;
};

// How a fetch result differs after a change: indexes of removed objects count in the
// result before, inserted and changed ones in the result after.
template <typename T>
struct ChangeDetails {
  FetchResult<T> fetchResultBeforeChanges;
  FetchResult<T> fetchResultAfterChanges;
  std::vector<std::size_t> removedIndexes, insertedIndexes, changedIndexes;
  std::vector<T> removedObjects, insertedObjects, changedObjects;
  bool hasMoves = false;  // objects kept but in another order

  bool hasIncrementalChanges() const { return true; }
};

// Compares two snapshots by local identifier. An object counts as changed when its
// value differs or when the change touched it (an album whose members changed).
template <typename T>
std::optional<ChangeDetails<T>> diffFetchResults(const FetchResult<T>& before, const FetchResult<T>& after,
                                                 const std::set<std::string>& touched) {
  ChangeDetails<T> details{before, after, {}, {}, {}, {}, {}, {}, false};
  const auto indexOf = [](const FetchResult<T>& result) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < result.count(); ++i) index.emplace(result[i].localIdentifier, i);
    return index;
  };
  const auto beforeIndex = indexOf(before), afterIndex = indexOf(after);
  std::vector<std::string> keptOrderBefore, keptOrderAfter;
  for (std::size_t i = 0; i < before.count(); ++i) {
    if (!afterIndex.count(before[i].localIdentifier)) {
      details.removedIndexes.push_back(i);
      details.removedObjects.push_back(before[i]);
    } else {
      keptOrderBefore.push_back(before[i].localIdentifier);
    }
  }
  for (std::size_t i = 0; i < after.count(); ++i) {
    const auto old = beforeIndex.find(after[i].localIdentifier);
    if (old == beforeIndex.end()) {
      details.insertedIndexes.push_back(i);
      details.insertedObjects.push_back(after[i]);
      continue;
    }
    keptOrderAfter.push_back(after[i].localIdentifier);
    if (!(before[old->second] == after[i]) || touched.count(after[i].localIdentifier)) {
      details.changedIndexes.push_back(i);
      details.changedObjects.push_back(after[i]);
    }
  }
  details.hasMoves = keptOrderBefore != keptOrderAfter;
  if (details.removedIndexes.empty() && details.insertedIndexes.empty() && details.changedIndexes.empty() &&
      !details.hasMoves)
    return std::nullopt;
  return details;
}

}  // namespace photos
