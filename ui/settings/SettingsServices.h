#pragma once
// What the settings, about and what's-new widgets work with besides the window: the
// user's store and the operations that reach outside (the server, the network, the
// desktop's URL handler). The application fills them with the real services; tests with
// their own server and store.
#include <QUrl>
#include <functional>
#include <string>

#include "handoff/CloudRecords.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane::ui {

struct SettingsServices {
  prefs::PreferencesStore& store;
  // Before an account deletion.
  std::function<bool()> isNetworkWorking;
  // DeleteUserData: blocking; "-1", "" (deleted) or the server's reason.
  std::function<std::string(const std::string& appleId)> deleteUserData;
  // Blocking; true once the record is stored.
  std::function<bool(const CloudRecord&)> saveRecord;
  // The desktop's URL handler (mail, browser).
  std::function<void(const QUrl&)> openUrl;
};

// The application's services for `store`.
SettingsServices applicationSettingsServices(prefs::PreferencesStore& store);

}  // namespace orvane::ui
