#pragma once
// The process-wide notification centre: post by name, observers called synchronously
// on the posting thread, in the order they were added.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dispatch {

struct Notification {
  std::string name;
  std::any object;
  std::map<std::string, std::any> userInfo;
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;
  using Token = std::uint64_t;

  static NotificationCenter& defaultCenter();

  Token addObserver(const std::string& name, Observer observer);
  // After this returns the observer is never called again, also from a post already
  // running on another thread (it waits for a running call of that observer to end).
  void removeObserver(Token token);
  void post(const Notification& notification);
  void post(const std::string& name) { post(Notification{name, {}, {}}); }

 private:
  struct Entry {
    Token token;
    std::string name;
    std::shared_ptr<Observer> observer;
    std::shared_ptr<std::recursive_mutex> calling;  // held while the observer runs
    std::shared_ptr<bool> removed;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  Token next_ = 1;
};

}  // namespace dispatch
