/*
 * Drives the account deletion as a chain of hook calls: the button, two confirmations, the busy
 * overlay, the server's request, then an alert or the way home. gDeletionState tells which
 * confirmation an incoming button index belongs to and is shared by all screens of the process.
 * The hooks' callbacks capture `this`, so the screen must outlive a running deletion.
 */
#include "shell/SettingsScreen.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "catalog/UserDefaultsManager.h"
#include "platform/foundation/Config.h"

namespace orvane {
namespace {

std::atomic<int> gDeletionState{-1};

constexpr const char* kInvitation =
    "mailto:?subject=Invitation to download Orvane&body=I am processing images with Orvane for iOS. Download the app "
    "to bring some analog flair into your photos: ";

// Everything but the characters a URL may hold as they are is escaped, as UTF-8 bytes.
std::string percentEscape(const std::string& text) {
  // These pass unescaped because the URL's own syntax needs them, such as the "?" and "&" of the
  // mailto text. Other bytes become "%" and two digits, high half first: a space (0x20) gives
  // "%20", and a "%" itself gives "%25".
  static const std::string kept = "-._~:/?#[]@!$&'()*+,;=";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) && c < 0x80) out += char(c);
    else if (kept.find(char(c)) != std::string::npos) out += char(c);
    else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

int SettingsScreen::deletionState() { return gDeletionState; }

void SettingsScreen::viewDidLoad() {
  // The state outlives a screen, so a confirmation left open by an earlier one is dropped here.
  gDeletionState = -1;
  progressUI(false, false);
  const auto appleId = UserDefaultsManager::GetAppleId(store_);
  deleteAccountHidden_ = !appleId || appleId->empty();
}

void SettingsScreen::DeleteMyAccountButtonClick() {
  if (!hooks_.isNetworkWorking()) {
    hooks_.showAlert(kNoNetworkAlert);
    return;
  }
  // Set before the alert is shown, so that an answer arriving during the call already finds the
  // right state.
  gDeletionState = 1;
  hooks_.showAlert(kFirstDeletionAlert);
}

void SettingsScreen::alertViewClickedButtonAtIndex(int index) {
  const bool yes = index == 1;
  if (gDeletionState == 1) {
    if (!yes) {
      gDeletionState = -1;
      return;
    }
    gDeletionState = 2;
    hooks_.showAlert(kSecondDeletionAlert);
  } else if (gDeletionState == 2) {
    // Idle again whichever button was pressed, so a repeated answer cannot start a second
    // deletion.
    gDeletionState = -1;
    if (yes) hooks_.animateProgressUI(true, true, kSettingsSlideSeconds, [this] { deleteAccountNow(); });
  }
}

void SettingsScreen::deleteAccountNow() {
  const std::string appleId = UserDefaultsManager::GetAppleId(store_).value_or("");
  hooks_.deleteUserData(appleId, [this](const std::string& answer) { deletionAnswered(answer); });
}

void SettingsScreen::deletionAnswered(const std::string& answer) {
  if (answer == "-1") {
    hooks_.animateProgressUI(false, false, kSettingsSlideSeconds, [this] { hooks_.showAlert(kDeletionFailedAlert); });
  } else if (answer.empty()) {
    // The local data goes only after the server has confirmed; both failure branches keep it, so
    // the user can try again.
    UserDefaultsManager::DeleteUserPersonalData(store_);
    hooks_.animateProgressUI(false, false, kSettingsSlideSeconds, [this] { hooks_.unwindToAppHomeScreen(); });
  } else {
    // The server refused: the account stays, and the user is told why instead of being
    // left under a spinning clock.
    const SettingsAlert alert = refusedDeletionAlert(answer);
    hooks_.animateProgressUI(false, false, kSettingsSlideSeconds, [this, alert] { hooks_.showAlert(alert); });
  }
}

void SettingsScreen::progressUI(bool show, bool clock) {
  overlay_.hidden = !show;
  // Hiding changes `hidden` alone; the other fields keep their last values until the overlay is
  // next shown.
  if (!show) return;
  overlay_.dimmed = clock;
  overlay_.clockRunning = true;
  overlay_.handsHidden = !clock;
}

std::string SettingsScreen::invitationUrl(const std::string& storePage) {
  return percentEscape(std::string(kInvitation) + storePage);
}

std::string SettingsScreen::storePageAddress() {
  return foundation::configValue("store.page", "https://orvane.app/download");
}

std::string SettingsScreen::makerWebSiteAddress() { return foundation::configValue("maker.website", "https://orvane.app"); }

SettingsAlert SettingsScreen::refusedDeletionAlert(const std::string& answer) {
  std::string reason = answer;
  // With exceptions turned off, text that is no JSON yields a discarded value, which is not an
  // object, so the raw answer is shown. {"error":"busy"} gives "busy".
  const auto json = nlohmann::json::parse(answer, nullptr, false);
  if (json.is_object() && json.contains("error") && json["error"].is_string()) reason = json["error"].get<std::string>();
  constexpr std::size_t kLongest = 300;  // a server's error page is no message
  if (reason.size() > kLongest) reason = reason.substr(0, kLongest) + "...";
  return {"", "Sorry, your account could not be deleted. The server answered: " + reason, {"Ok"}, false};
}

}  // namespace orvane
