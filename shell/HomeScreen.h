#pragma once
// The home screen's rules, without the widgets: the sign-in gate, the pressed looks of
// its two buttons, the way to the picker and the alert for a denied photo library. The
// widget shows this state and forwards its input here.
#include <functional>
#include <string>

#include "platform/photos/Types.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane {

struct AlertText {
  std::string title, message, button;
};

inline const AlertText kAccessDeniedAlert{
    "Access to Photo Library",
    "You previously denied this app's access to your photo library. Please reinstall it, restart your phone and "
    "launch the app again.",
    "Ok"};

class HomeScreen {
 public:
  enum class PhotoAccessAnswer { OpenPicker, ShowAccessDenied, Nothing };

  struct Hooks {
    // Starts the background synchronisation of a signed-in user.
    std::function<void()> startSync;
    // Asks for photo-library access; the answer may arrive on any thread.
    std::function<void(std::function<void(photos::AuthorizationStatus)>)> requestPhotoAccess;
    // Runs a block on the main queue.
    std::function<void(std::function<void()>)> onMain;
  };

  HomeScreen(prefs::PreferencesStore& store, Hooks hooks) : store_(store), hooks_(std::move(hooks)) {}

  // The sign-in gate: closed without a stored identifier; open (and sync started) with one.
  void viewDidLoad();
  // After a successful sign-in: the gate is evaluated again, without a new start.
  void didSignIn() { viewDidLoad(); }
  // Back from the settings screen after the account was deleted: the gate closes.
  void unwindToAppHomeScreen();

  bool appleIdButtonHidden() const { return appleIdButtonHidden_; }
  bool loadPhotoEnabled() const { return loadPhotoEnabled_; }
  double loadPhotoAlpha() const { return loadPhotoAlpha_; }
  double settingsAlpha() const { return settingsAlpha_; }

  void loadPhotoButtonTouchDown() { loadPhotoAlpha_ = 0.5; }
  void loadPhotoButtonDragInside() { loadPhotoAlpha_ = 1.0; }
  void loadPhotoButtonDragOutside() { loadPhotoAlpha_ = 1.0; }
  void settingsButtonTouchDown() { settingsAlpha_ = 0.5; }
  void settingsButtonClick() { settingsAlpha_ = 1.0; }
  void settingsButtonTouchUpOutside() { settingsAlpha_ = 1.0; }

  // Asks for access and answers on the main queue; a closed gate refuses at once (the
  // keyboard shortcut reaches here as well as the button). Returns false when refused.
  bool loadPhotoButtonClick(bool phoneLayout, std::function<void(PhotoAccessAnswer)> answer);
  static PhotoAccessAnswer answerFor(photos::AuthorizationStatus status);

  // Device types 5 and 6 keep the status bar; it has no meaning on the desktop.
  static bool prefersStatusBarHidden(int deviceType) { return deviceType != 5 && deviceType != 6; }

 private:
  prefs::PreferencesStore& store_;
  Hooks hooks_;
  bool appleIdButtonHidden_ = true;
  bool loadPhotoEnabled_ = true;
  double loadPhotoAlpha_ = 1.0;
  double settingsAlpha_ = 1.0;
};

}  // namespace orvane
