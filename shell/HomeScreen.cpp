/*
 * Decides whether photos may be loaded and carries a click through the access request to an
 * answer. viewDidLoad sets the gate from the stored identifier, loadPhotoButtonClick consults it
 * before asking for access, and answerFor turns the status into the caller's next step.
 */
#include "shell/HomeScreen.h"

#include "catalog/UserDefaultsManager.h"

namespace orvane {

void HomeScreen::viewDidLoad() {
  appleIdButtonHidden_ = true;
  loadPhotoEnabled_ = true;
  const auto appleId = UserDefaultsManager::GetAppleId(store_);
  if (!appleId || appleId->empty()) {
    loadPhotoEnabled_ = false;
    appleIdButtonHidden_ = false;
    return;
  }
  if (hooks_.startSync) hooks_.startSync();
}

void HomeScreen::unwindToAppHomeScreen() {
  loadPhotoEnabled_ = false;
  appleIdButtonHidden_ = false;
}

HomeScreen::PhotoAccessAnswer HomeScreen::answerFor(photos::AuthorizationStatus status) {
  switch (status) {
    case photos::AuthorizationStatus::Authorized:
      return PhotoAccessAnswer::OpenPicker;
    case photos::AuthorizationStatus::Denied:
    case photos::AuthorizationStatus::Restricted:
      return PhotoAccessAnswer::ShowAccessDenied;
    default:
      return PhotoAccessAnswer::Nothing;
  }
}

bool HomeScreen::loadPhotoButtonClick(bool phoneLayout, std::function<void(PhotoAccessAnswer)> answer) {
  if (phoneLayout) loadPhotoAlpha_ = 1.0;
  if (!loadPhotoEnabled_) return false;
  // Copied into a local so that the callback does not capture `this`: the answer can arrive late
  // and on another thread.
  auto onMain = hooks_.onMain;
  hooks_.requestPhotoAccess([onMain, answer = std::move(answer)](photos::AuthorizationStatus status) {
    const PhotoAccessAnswer result = answerFor(status);
    onMain([answer, result] { answer(result); });
  });
  return true;
}

}  // namespace orvane
