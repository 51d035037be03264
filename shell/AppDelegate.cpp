#include "shell/AppDelegate.h"

#include "catalog/CatalogDocuments.h"
#include "catalog/UserDefaultsManager.h"
#include "platform/diag/CrashReport.h"
#include "platform/foundation/Config.h"

namespace orvane {

bool AppDelegate::didFinishLaunching(double windowWidth) {
  HelperManager::DeserialiseWhatsNew(s_.pipelineState.whatsNewContainer, s_.bundle);
  if (s_.initRootViewController) s_.initRootViewController(layoutForWidth(windowWidth));
  // The crash reporter of the desktop is the local diagnostics log.
  diag::setCustomValue("systemVersion", foundation::systemVersion());
  setIdleTimerDisabled(true);
  return true;
}

void AppDelegate::applicationDidBecomeActive() {
  UserDefaultsManager::IncrementAppLaunchCounter(s_.store);
  setIdleTimerDisabled(true);
}

// The desktop asks for the screensaver to be held off only while the window is in use.
void AppDelegate::applicationWillResignActive() { setIdleTimerDisabled(false); }

void AppDelegate::applicationWillTerminate() {
  UserDefaultsManager::IncrementAppLaunchCounter(s_.store);
  setIdleTimerDisabled(false);
}

void AppDelegate::setIdleTimerDisabled(bool disabled) {
  if (disabled == idleTimerDisabled_) return;
  idleTimerDisabled_ = disabled;
  if (s_.setIdleTimerDisabled) s_.setIdleTimerDisabled(disabled);
}

}  // namespace orvane
