/*
 * Keeps string preferences in a JSON file and serves them from a copy in memory. Reads and updates
 * first compare the file's stamp with the one last loaded and reload when it differs, so changes
 * made by another process are picked up. Methods ending in Locked expect mutex_ to be held;
 * changes to the file also take the lock file, after the mutex.
 */
#include "platform/prefs/PreferencesStore.h"

#include <sys/stat.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/diag/Log.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/Paths.h"

namespace prefs {
namespace fs = std::filesystem;

namespace {

// A single value that is not a string rejects the whole text: {"a":"1","b":2} gives nothing, not
// just "a".
std::optional<PreferencesStore::Values> parse(const std::string& text) {
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  PreferencesStore::Values values;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_string()) return std::nullopt;
    values.emplace(key, value.get<std::string>());
  }
  return values;
}

std::string serialise(const PreferencesStore::Values& values) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : values) json[key] = value;
  return json.dump(2) + "\n";
}

std::string timestampForFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
  return text;
}

}  // namespace

// lockFile_ is built from file_, so file_ has to be declared first in the class. The lock has its
// own path because the preferences file itself can be renamed away.
PreferencesStore::PreferencesStore(fs::path file) : file_(std::move(file)), lockFile_(file_.string() + ".lock") {}

PreferencesStore& PreferencesStore::standard() {
  static PreferencesStore store(foundation::configHome() / "preferences.json");
  return store;
}

// Inode, size and modification time in nanoseconds (2 s and 5 ns become 2000000005). A failed stat
// gives the default stamp, which loadLocked takes to mean that there is no file.
PreferencesStore::FileStamp PreferencesStore::stampLocked() const {
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0) return {};
  return {static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

void PreferencesStore::moveAsideLocked(const std::string& reason) {
  const fs::path aside = file_.string() + ".unreadable-" + timestampForFileName();
  std::error_code ec;
  fs::rename(file_, aside, ec);
  diag::log("prefs - " + reason + "; moved " + file_.string() + " aside to " + aside.string() +
            (ec ? " (failed: " + ec.message() + ")" : ""));
}

void PreferencesStore::loadLocked(bool holdingFileLock) {
  values_.clear();
  // Stamped before reading: if the file is replaced in between, the stamp is the older one and the
  // next call loads again.
  loadedStamp_ = stampLocked();
  loaded_ = true;
  if (loadedStamp_ == FileStamp{}) return;  // no file yet: an empty store
  std::optional<std::string> text = foundation::readFile(file_);
  std::optional<Values> values = text ? parse(*text) : std::nullopt;
  if (values) {
    values_ = std::move(*values);
    return;
  }
  if (!holdingFileLock) {
    // Only a holder of the lock may move the file, and only while it is still the file
    // that failed to parse: another process may have replaced it meanwhile.
    foundation::FileLock lock(lockFile_);
    // Reads everything afresh under the lock; the flag ends the recursion after this one step.
    loadLocked(/*holdingFileLock=*/true);
    return;
  }
  moveAsideLocked("the preferences file cannot be parsed");
  // Records the state after the move, so later calls keep the empty store without parsing again
  // until the file changes.
  loadedStamp_ = stampLocked();
}

void PreferencesStore::reloadIfChangedLocked(bool holdingFileLock) {
  if (!loaded_ || stampLocked() != loadedStamp_) loadLocked(holdingFileLock);
}

std::optional<std::string> PreferencesStore::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  reloadIfChangedLocked(false);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

PreferencesStore::Values PreferencesStore::snapshot() {
  std::lock_guard lock(mutex_);
  reloadIfChangedLocked(false);
  return values_;
}

// `fn` gets the current value, or nothing when the key is absent, and returns the new one, or
// nothing to erase it. It runs with both locks held.
bool PreferencesStore::update(const std::string& key, const Updater& fn) {
  std::lock_guard lock(mutex_);
  std::error_code ignored;  // a directory that cannot be made shows up as a failed write below
  fs::create_directories(file_.parent_path(), ignored);
  // Held from the reload through the write, so that another holder's update cannot fall in between
  // and be overwritten.
  foundation::FileLock fileLock(lockFile_);
  reloadIfChangedLocked(true);

  // Edits a copy, so a failed write leaves values_ as it was.
  Values next = values_;
  const auto it = next.find(key);
  std::optional<std::string> current = it == next.end() ? std::nullopt : std::optional(it->second);
  std::optional<std::string> updated = fn(current);
  if (updated == current) return true;  // nothing changes, nothing to write
  if (updated)
    next[key] = *updated;
  else
    next.erase(key);

  if (std::error_code ec = foundation::writeFileDurably(file_, serialise(next))) {
    diag::log("prefs - cannot write " + file_.string() + ": " + ec.message());
    return false;
  }
  values_ = std::move(next);
  // Takes the stamp of our own write, sparing the next read a reload.
  loadedStamp_ = stampLocked();
  return true;
}

bool PreferencesStore::set(const std::string& key, const std::string& value) {
  return update(key, [&](const auto&) { return std::optional<std::string>(value); });
}

// Removing an absent key succeeds without a write, since nothing equals nothing in update.
bool PreferencesStore::remove(const std::string& key) {
  return update(key, [](const auto&) { return std::optional<std::string>(); });
}

}  // namespace prefs
