/*
 * Delivers a notification by copying the matching entries under the centre's lock and calling them
 * after its release. The copies share each observer's call lock and removed flag through shared
 * pointers, which is how a removal reaches a post already under way.
 */
#include "platform/dispatch/NotificationCenter.h"

#include <algorithm>

namespace dispatch {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer) {
  std::lock_guard lock(mutex_);
  const Token token = next_++;
  entries_.push_back({token, name, std::make_shared<Observer>(std::move(observer)),
                      std::make_shared<std::recursive_mutex>(), std::make_shared<bool>(false)});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  Entry removed;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
    if (it == entries_.end()) return;
    // Copied before the erase to keep the shared flag and lock alive. Waiting on the call lock
    // under the centre's lock could deadlock with an observer that posts.
    removed = *it;
    entries_.erase(it);
  }
  // Recursive, so an observer may remove itself from inside its own call.
  std::lock_guard calling(*removed.calling);
  *removed.removed = true;
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<Entry> targets;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
      if (e.name == notification.name) targets.push_back(e);
  }
  // Called outside the centre's lock so observers may add, remove and post.
  for (const Entry& e : targets) {
    std::lock_guard calling(*e.calling);
    // The flag is read under the call lock, so a removal either comes first and is seen or waits
    // for this call to end.
    if (!*e.removed) (*e.observer)(notification);
  }
}

}  // namespace dispatch
