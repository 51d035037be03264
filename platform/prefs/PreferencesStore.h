#pragma once
// The preferences store: text values under text keys, kept in one JSON file.
//
// Every write is durable before it returns (see foundation::writeFileDurably), so a
// crash or a killed process leaves the previous or the new file, never a torn one.
// Writers in this process are serialised by a mutex and writers in other processes
// (the application and orvane-cli share the file) by an advisory lock; each write
// starts from the file as it is on disk, so no process overwrites another's keys.
// Reads pick up changes made by other processes.
//
// A file that cannot be parsed is moved aside under a name with the time and the store
// starts empty, so a damaged file never stops the program and is never lost.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace prefs {

class PreferencesStore {
 public:
  using Values = std::map<std::string, std::string>;
  using Updater = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;

  explicit PreferencesStore(std::filesystem::path file);
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  // The user's store: $XDG_CONFIG_HOME/orvane/preferences.json.
  static PreferencesStore& standard();

  const std::filesystem::path& file() const { return file_; }

  std::optional<std::string> get(const std::string& key);
  Values snapshot();

  // Each returns false when the file could not be written (the value then stays as it was).
  bool set(const std::string& key, const std::string& value);
  bool remove(const std::string& key);
  // Atomic read-modify-write of one key, also against other processes: `fn` receives
  // the current value and returns the new one (nullopt removes the key).
  bool update(const std::string& key, const Updater& fn);

 private:
  struct FileStamp {
    long long inode = -1, size = -1, mtimeNs = -1;
    bool operator==(const FileStamp&) const = default;
  };

  void reloadIfChangedLocked(bool holdingFileLock);
  void loadLocked(bool holdingFileLock);
  void moveAsideLocked(const std::string& reason);
  FileStamp stampLocked() const;

  std::filesystem::path file_;
  std::filesystem::path lockFile_;
  std::mutex mutex_;
  Values values_;
  FileStamp loadedStamp_;
  bool loaded_ = false;
};

}  // namespace prefs
