#pragma once
// The signed-in user's small private records (the "WhatsNewTracker" record of the
// feature announcements): on the sync server for a server account, in the settings store
// for the local identity. Blocking calls: run them off the main thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/PreferencesStore.h"

namespace orvane {

struct CloudRecord {
  std::string recordType;
  std::string recordName;
  std::map<std::string, std::string> fields;
};

// Every record of `recordType`; nothing when they could not be read (no network, not
// signed in, server error); an empty vector when the user has none of that type.
std::optional<std::vector<CloudRecord>> FetchCloudRecords(
    const std::string& recordType, prefs::PreferencesStore& store = prefs::PreferencesStore::standard());

// Creates or replaces the record; true once it is stored.
bool SaveCloudRecord(const CloudRecord& record, prefs::PreferencesStore& store = prefs::PreferencesStore::standard());

}  // namespace orvane
