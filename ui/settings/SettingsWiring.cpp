/*
 * Fills the settings services with the real network, sync and desktop calls, and installs the
 * what's-new banner and the settings page factory in the application's services.
 */
#include "ui/settings/SettingsWiring.h"

#include <QDesktopServices>

#include "handoff/EditSync.h"
#include "handoff/SignIn.h"
#include "platform/net/ReachabilityManager.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/WhatsNewBanner.h"

namespace orvane::ui {

SettingsServices applicationSettingsServices(prefs::PreferencesStore& store) {
  // The functions below keep this pointer, so the store must outlive every copy of the services.
  prefs::PreferencesStore* user = &store;
  SettingsServices services{store, {}, {}, {}, {}};
  // The local identity needs no network to delete what it keeps on this computer.
  services.isNetworkWorking = [user] {
    // A local identity answers true at once, and reachability is not asked.
    return SignIn::isLocalIdentity(*user) ||
           net::sharedReachabilityManager().isNetworkWorking(SignIn::serverAddress(*user));
  };
  services.deleteUserData = [](const std::string& appleId) { return sharedEditSyncClient().DeleteUserData(appleId); };
  services.saveRecord = [user](const CloudRecord& record) { return SaveCloudRecord(record, *user); };
  services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return services;
}

void installSettingsScreens(AppServices& services, SettingsServices settings) {
  auto banner = std::make_shared<WhatsNewBanner>(settings);
  services.whatsNewBanner = banner.get();
  // The page does not use `banner`; capturing it keeps the banner alive, since whatsNewBanner
  // holds just a plain pointer. Replacing this function could leave that pointer dangling.
  services.makeSettingsPage = [settings, banner](MainWindow& window) -> QWidget* {
    return new SettingsPage(window, settings);
  };
}

}  // namespace orvane::ui
