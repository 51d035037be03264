#pragma once
// The settings screen's rules, without the widgets: the invitation, the account-deletion
// flow with its two confirmations, the busy overlay and the way home once the account is
// gone. The page draws this state and forwards its input here; what touches the outside
// (alerts, the network, the server, the overlay's animation) comes in as hooks.
#include <functional>
#include <string>
#include <vector>

#include "platform/prefs/PreferencesStore.h"

namespace orvane {

struct SettingsAlert {
  std::string title, message;
  std::vector<std::string> buttons;  // index 0 is the cancel button ("No"/"Ok")
  bool answered = false;             // whether the answer comes back to the screen
};

inline const SettingsAlert kNoNetworkAlert{
    "", "Sorry, you need to be connected to the Internet. Please try again later", {"Ok"}, false};
inline const SettingsAlert kFirstDeletionAlert{
    "Account Deletion",
    "\nThis will delete your ORVANE user profile. You will be signed out from your QEL Mobile Apple ID account and any "
    "custom edits that you may have will be deleted too.\n\nAccount deletion cannot be undone. Are you sure you want to "
    "continue?",
    {"No", "Yes"},
    true};
inline const SettingsAlert kSecondDeletionAlert{
    "Account Deletion", "\nThis action cannot be undone. Are you sure you want to continue?", {"No", "Yes"}, true};
inline const SettingsAlert kDeletionFailedAlert{
    "", "Sorry, something went wrong while deleting your data. Please try again later", {"Ok"}, false};

// What the progress overlay shows.
struct ProgressOverlay {
  bool hidden = true;
  bool dimmed = false;       // black at alpha 0.5; transparent otherwise (it still takes the input)
  bool handsHidden = true;
  bool clockRunning = false;
};

// The busy clock: one turn (0 to 2π in single precision) per period, without end.
inline constexpr float kClockTurn = 6.2831855f;
inline constexpr double kMinutesHandPeriod = 1.1;
inline constexpr double kHoursHandPeriod = 13.2;
inline constexpr double kSettingsSlideSeconds = 0.3;

class SettingsScreen {
 public:
  struct Hooks {
    std::function<bool()> isNetworkWorking;
    // Shows an alert; an answered alert's button index comes back through
    // alertViewClickedButtonAtIndex.
    std::function<void(const SettingsAlert&)> showAlert;
    // Animates the overlay to progressUI(show, clock) over `seconds`, then calls `done`.
    std::function<void(bool show, bool clock, double seconds, std::function<void()> done)> animateProgressUI;
    // The server's deletion of the account (DeleteUserData): "-1" on a transport failure,
    // "" when deleted, else the server's reason. The answer comes on the main thread.
    std::function<void(const std::string& appleId, std::function<void(const std::string&)> answer)> deleteUserData;
    // The segue "unwindToAppHomeScreen".
    std::function<void()> unwindToAppHomeScreen;
  };

  SettingsScreen(prefs::PreferencesStore& store, Hooks hooks) : store_(store), hooks_(std::move(hooks)) {}

  void viewDidLoad();

  // The process-wide deletion state: -1 idle, 1 first confirmation shown, 2 second shown.
  static int deletionState();

  bool deleteAccountHidden() const { return deleteAccountHidden_; }
  const ProgressOverlay& overlay() const { return overlay_; }
  double closeAlpha() const { return closeAlpha_; }

  void CloseButtonTouchDown() { closeAlpha_ = 0.5; }
  void CloseButtonTouchUpOutside() { closeAlpha_ = 1.0; }
  // The alpha returns to 1.0; closing itself is the page's.
  void CloseButtonClick() { closeAlpha_ = 1.0; }

  void DeleteMyAccountButtonClick();
  void alertViewClickedButtonAtIndex(int index);  // 0 "No", 1 "Yes"
  void progressUI(bool show, bool clock);

  // The "mailto:" URL of the invitation, percent-escaped, with the store page's address.
  static std::string invitationUrl(const std::string& storePage);
  // The configured addresses: "store.page" and "maker.website".
  static std::string storePageAddress();
  static std::string makerWebSiteAddress();
  // The message shown when the server refused the deletion with `answer`.
  static SettingsAlert refusedDeletionAlert(const std::string& answer);

 private:
  void deleteAccountNow();
  void deletionAnswered(const std::string& answer);

  prefs::PreferencesStore& store_;
  Hooks hooks_;
  bool deleteAccountHidden_ = true;
  ProgressOverlay overlay_;
  double closeAlpha_ = 1.0;
};

}  // namespace orvane
