#pragma once
// The application's answer to an "orvaneapp://" URL from orvane-share: remember the
// hand-off in the edit manager, rebuild the home screen and, for a signed-in user, open
// the editor on the handed-over media.
#include <string>

#include "catalog/EditManager.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane {

inline constexpr const char* kPhotoSharingMessage = "PhotoSharingMessage";

// What the window does for a hand-off; the application's main window implements it.
class HandOffNavigator {
 public:
  virtual ~HandOffNavigator() = default;
  virtual void replaceRootWithHomeScreen() = 0;
  // Closes every page above the root, one after the other, without animation.
  virtual void dismissPresentedScreens() = 0;
  virtual void performSegue(const std::string& identifier) = 0;
};

enum class HandOffOutcome {
  Cleared,         // not a hand-off: the fields were cleared
  Refused,         // names that are not safe: the fields were cleared, the reason logged
  StoredForLater,  // no user signed in: remembered, the home screen stays
  EditorOpened,
};

struct HandOffContext {
  EditManager& editManager;
  PipelineStateManager& pipelineState;
  prefs::PreferencesStore& store;
  HandOffNavigator& navigator;
};

HandOffOutcome handleHandOffURL(const std::string& url, HandOffContext context);

}  // namespace orvane
