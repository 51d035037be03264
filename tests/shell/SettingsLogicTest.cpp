// The rules of the settings, about and what's-new screens, without widgets: the unseen
// features, the banner's geometry, the invitation, the deletion flow's states and alerts,
// and the preferences.
#include <gtest/gtest.h>

#include <fstream>

#include "catalog/UserDefaultsManager.h"
#include "handoff/SignIn.h"
#include "platform/diag/Log.h"
#include "platform/image/RenderThreads.h"
#include "shell/AboutScreen.h"
#include "shell/AppPreferences.h"
#include "shell/SettingsScreen.h"
#include "shell/WhatsNewFeatures.h"
#include "shell/WhatsNewLayout.h"
#include "tests/support/TempDir.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Features go in exactly as listed, so each test chooses the document order. The container is made
// anew first, so a second call on the same state would replace the list.
void withFeatures(PipelineStateManager& state, std::vector<std::int32_t> ids) {
  state.whatsNewContainer.emplace();
  for (const std::int32_t id : ids) state.whatsNewContainer->whatsNew.push_back({id, "feature-" + std::to_string(id)});
}

// Reduces features to their numbers so that one comparison checks both which ones came back and in
// what order.
std::vector<std::int32_t> idsOf(const std::vector<WhatsNew>& features) {
  std::vector<std::int32_t> ids;
  for (const WhatsNew& f : features) ids.push_back(f.id);
  return ids;
}

}  // namespace

// A stored value is read as a number, and the features above it are unseen. With "3" the list 1,
// 2, 5, 3, 4 leaves 5 and 4, in that order; "3rd" gives the same, because the reading ends at the
// first character that is no digit.
TEST(WhatsNewFeatures, UnseenFeaturesFollowTheLastSeenValue) {
  // Document order is kept, also when it is not the order of the numbers.
  PipelineStateManager state;
  withFeatures(state, {1, 2, 5, 3, 4});
  const struct {
    std::optional<std::string> lastSeen;
    std::vector<std::int32_t> unseen;
  } cases[] = {
      {std::nullopt, {1, 2, 5, 3, 4}},
      {"", {1, 2, 5, 3, 4}},
      {"0", {1, 2, 5, 3, 4}},
      {"abc", {1, 2, 5, 3, 4}},  // no leading digits: 0
      {"3", {5, 4}},
      {"3rd", {5, 4}},
      {"5", {}},
      {"99", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(idsOf(HelperManager::GetUnseenWhatsNewFeatures(c.lastSeen, state)), c.unseen)
        << (c.lastSeen ? "\"" + *c.lastSeen + "\"" : "absent");
  // The last entry is 4 here, so an answer taken from the end of the document would be wrong.
  EXPECT_EQ(HelperManager::GetWhatsNewFeatureMaxId(state), 5);
  PipelineStateManager newestFirst;
  withFeatures(newestFirst, {7, 2, 6});
  EXPECT_EQ(HelperManager::GetWhatsNewFeatureMaxId(newestFirst), 7) << "the last entry is only where it starts";
  // No features were ever put into this state, and asking for the unseen ones must still give an
  // empty list.
  PipelineStateManager nothing;
  EXPECT_TRUE(HelperManager::GetUnseenWhatsNewFeatures(std::nullopt, nothing).empty());
}

// A round trip: after "3" the features 4 and 5 are shown, "5" is stored, and reading that back
// leaves nothing unseen. Storing the number of any other shown feature would bring the banner back
// at the next start.
TEST(WhatsNewFeatures, GotItMarksTheNewestShownFeatureAsSeen) {
  PipelineStateManager state;
  withFeatures(state, {1, 2, 3, 4, 5});
  const auto unseen = HelperManager::GetUnseenWhatsNewFeatures(std::string("3"), state);
  const std::string stored = WhatsNewTracker::lastSeenValue(unseen);
  EXPECT_EQ(stored, "5");
  EXPECT_TRUE(HelperManager::GetUnseenWhatsNewFeatures(stored, state).empty()) << "nothing shown comes back";
}

// The card is as wide as the window up to 375, and its target height H follows from the width. H
// is compared with the full window height: at 667 the 739 does not fit, so the card takes 0.9 of
// the window, 600.3. At 812 it fits and stays 739, although 0.9 of 812 would be only 730.8.
TEST(WhatsNewLayout, CardSizesInWindowsOfEveryKind) {
  const struct {
    double width, height;
    double cardWidth, cardHeight;
    bool fixed;
  } cases[] = {
      {320, 568, 320, 511.2, true},    // H = 630.6 is taller than the window
      {375, 667, 375, 600.3, true},    // H = 739
      {375, 812, 375, 739, false},     // the ratio gives the height
      {414, 896, 375, 739, false},
      {1194, 834, 375, 739, false},
      {1024, 720, 375, 648, true},
  };
  for (const auto& c : cases) {
    const WhatsNewCardGeometry card = WhatsNewLayout::card(c.width, c.height, 1, 150);
    SCOPED_TRACE(std::to_string(int(c.width)) + "x" + std::to_string(int(c.height)));
    EXPECT_DOUBLE_EQ(card.width, c.cardWidth);
    // The expected heights are rounded to one decimal, hence the tolerance.
    EXPECT_NEAR(card.height, c.cardHeight, 0.05);
    EXPECT_EQ(card.heightFixed, c.fixed);
  }
  // The width of 320 alone does not fix the height: 630.6 fits into 900, so the ratio still
  // decides.
  EXPECT_NEAR(WhatsNewLayout::card(320, 900, 1, 150).height, 630.6, 0.05) << "narrow and tall: the ratio";
}

// Free space is the card's height less 112 above the features, 156 for each feature (its 150 and a
// gap of 6) and 190 below them. It is inserted before the button, which pushes it to the bottom of
// a card that has room to spare.
TEST(WhatsNewLayout, FreeSpacePushesTheGotItButtonDownOrTheContentScrolls) {
  // One feature of 300 x 150 in a 375 x 812 window: F = 739 - (156 + 112 + 190) = 281.
  const WhatsNewCardGeometry one = WhatsNewLayout::card(375, 812, 1, 150);
  EXPECT_FLOAT_EQ(one.freeSpace, 281);
  const WhatsNewContentLayout layout = WhatsNewLayout::content(one, {{300, 150}});
  EXPECT_EQ(layout.featureTops, std::vector<double>{112});
  // The button ends at 733, which is 6 above the content's end at 739, the gap that follows the
  // feature.
  EXPECT_DOUBLE_EQ(layout.gotItTop + WhatsNewLayout::kGotItHeight, 112 + 150 + 281 + 190);
  EXPECT_EQ(layout.contentWidth, 300);
  // The sum is 739, the card's own height, so a single feature fills the card without scrolling.
  EXPECT_EQ(layout.contentHeight, 112 + 156 + 281 + 190);

  // A window lower than the target: the free space is measured in the card of 0.9 of it.
  EXPECT_NEAR(WhatsNewLayout::card(320, 568, 1, 150).freeSpace, 511.2 - 458, 0.01);

  // Four features do not fit: no free space, the content is taller than the card.
  const WhatsNewCardGeometry four = WhatsNewLayout::card(375, 812, 4, 150);
  // Four features need 112 + 4 * 156 + 190 = 926 in a card of 739, which makes the free space
  // -187. The content must leave this negative value out, or it would shrink and overlap.
  EXPECT_LT(four.freeSpace, 0);
  // The fractions show when rounding down happens. Each step adds 156.7 and is cut at once: 112,
  // 268, 424, 580, 736, then 926 with the bottom part. Cutting only the final sum would give 928.
  const WhatsNewContentLayout scrolling = WhatsNewLayout::content(four, std::vector<WhatsNewImageSize>(4, {300.5, 150.7}));
  EXPECT_EQ(scrolling.contentHeight, 112 + 156 + 156 + 156 + 156 + 190) << "truncated after every step";
  EXPECT_EQ(scrolling.contentWidth, 300);
  EXPECT_GT(scrolling.contentHeight, four.height);
}

// The insets depend on the layout: the tablet's last one is 500, half of the width passed in,
// where the phone's stays at 15.
TEST(AboutScreen, InsetsOfTheTwoLayouts) {
  EXPECT_EQ(AboutScreen::textInsets(LayoutKind::Phone, 390), (TextInsets{22, 15, 0, 15}));
  EXPECT_EQ(AboutScreen::textInsets(LayoutKind::Tablet, 1000), (TextInsets{0, 15, 15, 500}));
}

// Spaces in the subject and the body become %20, while the colon, slashes, question mark and
// equals sign of the download address stay as they are, so the link can be read in the mail.
TEST(SettingsScreen, TheInvitationIsOneEscapedMailtoUrl) {
  EXPECT_EQ(SettingsScreen::invitationUrl("https://orvane.app/download?from=mail"),
            "mailto:?subject=Invitation%20to%20download%20Orvane&body=I%20am%20processing%20images%20with%20Orvane%20"
            "for%20iOS.%20Download%20the%20app%20to%20bring%20some%20analog%20flair%20into%20your%20photos:%20"
            "https://orvane.app/download?from=mail");
  // A character outside ASCII is escaped byte by byte: é is C3 A9 in UTF-8 and so becomes %C3%A9.
  EXPECT_NE(SettingsScreen::invitationUrl("https://example.org/é").find("%C3%A9"), std::string::npos) << "UTF-8";
}

// Runs the deletion flow with hooks that answer at once and record what they were asked. Nothing
// is left pending when a click returns, so the tests can check the results on the next line.
class SettingsDeletion : public testing_support::IsolatedHome {
 protected:
  std::unique_ptr<prefs::PreferencesStore> store;
  std::vector<std::string> shown;  // the alerts' messages
  // One entry for each animation, made of show or hide, "+clock" when the clock is asked for, and
  // the seconds.
  std::vector<std::string> overlay;
  // Must be set before the second confirmation, because the server hook answers within that call.
  std::string serverAnswer;
  int serverCalls = 0, unwinds = 0;
  // The hook reads this at each check, so changing it also affects a screen that already exists.
  bool network = true;

  void SetUp() override {
    IsolatedHome::SetUp();
    store = std::make_unique<prefs::PreferencesStore>(home / "prefs.json");
  }
  // The hooks point back to the fixture, so a screen made here must not outlive the test.
  SettingsScreen make() {
    SettingsScreen::Hooks hooks;
    hooks.isNetworkWorking = [this] { return network; };
    hooks.showAlert = [this](const SettingsAlert& alert) { shown.push_back(alert.message); };
    hooks.animateProgressUI = [this](bool show, bool clock, double seconds, std::function<void()> done) {
      // std::to_string writes six decimals, which is why the tests expect "0.300000" for 0.3.
      overlay.push_back(std::string(show ? "show" : "hide") + (clock ? "+clock " : " ") + std::to_string(seconds));
      // Calling done at once ends the animation inside the call, so the steps that wait for it run
      // immediately.
      done();
    };
    hooks.deleteUserData = [this](const std::string& appleId, std::function<void(const std::string&)> answer) {
      EXPECT_EQ(appleId, "someone");
      ++serverCalls;
      answer(serverAnswer);
    };
    hooks.unwindToAppHomeScreen = [this] { ++unwinds; };
    return SettingsScreen(*store, hooks);
  }
};

// The deletion state belongs to the class and not to one screen, so it survives from one screen to
// the next. Loading a screen must therefore put it back to -1.
TEST_F(SettingsDeletion, TheItemIsHiddenWithoutIdentifierAndTheStateResetsOnLoad) {
  SettingsScreen screen = make();
  screen.viewDidLoad();
  EXPECT_TRUE(screen.deleteAccountHidden());
  EXPECT_TRUE(screen.overlay().hidden);
  UserDefaultsManager::SaveAppleId(std::string(""), *store);
  screen.viewDidLoad();
  EXPECT_TRUE(screen.deleteAccountHidden()) << "an empty identifier is no user";
  UserDefaultsManager::SaveAppleId(std::string("someone"), *store);
  // The first question is now open and nobody answers it, which leaves the 1 that the next screen
  // has to clear.
  screen.DeleteMyAccountButtonClick();
  EXPECT_EQ(SettingsScreen::deletionState(), 1);
  SettingsScreen next = make();
  next.viewDidLoad();
  EXPECT_FALSE(next.deleteAccountHidden());
  EXPECT_EQ(SettingsScreen::deletionState(), -1);
}

// Button 0 is no and button 1 is yes. The state is -1 at rest, 1 while the first question is open
// and 2 while the second is.
TEST_F(SettingsDeletion, NoAndTheMissingNetworkDeleteNothing) {
  UserDefaultsManager::SaveAppleId(std::string("someone"), *store);
  SettingsScreen screen = make();
  screen.viewDidLoad();
  network = false;
  screen.DeleteMyAccountButtonClick();
  // The missing network is reported in place of the first question, so the state never leaves -1.
  EXPECT_EQ(shown, std::vector<std::string>{kNoNetworkAlert.message});
  EXPECT_EQ(SettingsScreen::deletionState(), -1);
  network = true;
  // Says no once at the first question and once after one yes at the second. Both must lead back
  // to -1, from 1 and from 2.
  for (const int confirmationsBeforeNo : {0, 1}) {
    screen.DeleteMyAccountButtonClick();
    for (int i = 0; i < confirmationsBeforeNo; ++i) screen.alertViewClickedButtonAtIndex(1);
    EXPECT_EQ(SettingsScreen::deletionState(), 1 + confirmationsBeforeNo);
    screen.alertViewClickedButtonAtIndex(0);
    EXPECT_EQ(SettingsScreen::deletionState(), -1);
  }
  EXPECT_EQ(serverCalls, 0);
  EXPECT_EQ(UserDefaultsManager::GetAppleId(*store), "someone");
  // The second question is still the last alert, so saying no to it shows nothing further.
  EXPECT_EQ(shown.back(), kSecondDeletionAlert.message);
}

// The answer "-1" gives the fixed failure text, a JSON answer has its error text taken out for the
// message, and other text is quoted as it came.
TEST_F(SettingsDeletion, TheServersAnswerDecidesWhatHappens) {
  const struct {
    std::string answer;
    bool deleted;
    std::string alert;  // "" none
  } cases[] = {
      {"", true, ""},
      {"-1", false, kDeletionFailedAlert.message},
      {R"({"error":"wrong access key"})", false,
       "Sorry, your account could not be deleted. The server answered: wrong access key"},
      {"busy", false, "Sorry, your account could not be deleted. The server answered: busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Saved again for each case, because a successful deletion removes both the identifier and the
    // edits.
    UserDefaultsManager::SaveAppleId(std::string("someone"), *store);
    UserDefaultsManager::SaveMyEdits(std::string("{}"), *store);
    shown.clear();
    overlay.clear();
    unwinds = 0;
    serverAnswer = c.answer;
    SettingsScreen screen = make();
    screen.viewDidLoad();
    screen.DeleteMyAccountButtonClick();
    EXPECT_EQ(shown.front(), kFirstDeletionAlert.message);
    // The first yes only opens the second question; the second yes starts the deletion and, with
    // these hooks, also finishes it.
    screen.alertViewClickedButtonAtIndex(1);
    screen.alertViewClickedButtonAtIndex(1);
    EXPECT_EQ(SettingsScreen::deletionState(), -1);
    // The overlay appears with the clock before the request and goes away after it, also when the
    // deletion failed.
    EXPECT_EQ(overlay, (std::vector<std::string>{"show+clock 0.300000", "hide 0.300000"}));
    EXPECT_EQ(UserDefaultsManager::GetAppleId(*store).has_value(), !c.deleted);
    EXPECT_EQ(UserDefaultsManager::GetMyEdits(*store).has_value(), !c.deleted);
    EXPECT_EQ(unwinds, c.deleted ? 1 : 0);
    // The two questions are always shown; a failure adds a third alert with its reason.
    EXPECT_EQ(shown.size(), c.alert.empty() ? 2u : 3u);
    if (!c.alert.empty()) {
      EXPECT_EQ(shown.back(), c.alert);
    }
  }
}

// The first argument shows the overlay, the second asks for the clock, which also dims the
// background. No hooks are given, so these changes cannot depend on one.
TEST_F(SettingsDeletion, TheOverlayShowsTheClockOnlyWhenAsked) {
  SettingsScreen screen(*store, {});
  screen.progressUI(true, false);
  EXPECT_FALSE(screen.overlay().hidden);
  EXPECT_FALSE(screen.overlay().dimmed);
  EXPECT_TRUE(screen.overlay().handsHidden);
  screen.progressUI(true, true);
  EXPECT_TRUE(screen.overlay().dimmed);
  EXPECT_FALSE(screen.overlay().handsHidden);
  // The clock is not asked for here, yet the dimming of the call before stays: when hiding, the
  // second argument has no effect on it.
  screen.progressUI(false, false);
  EXPECT_TRUE(screen.overlay().hidden);
  EXPECT_TRUE(screen.overlay().dimmed) << "hiding changes nothing else";
}

class Preferences : public testing_support::IsolatedHome {
 protected:
  std::unique_ptr<prefs::PreferencesStore> store;
  void SetUp() override {
    IsolatedHome::SetUp();
    store = std::make_unique<prefs::PreferencesStore>(home / "prefs.json");
  }
  // The thread count and the log file are settings of the whole process and would reach the next
  // test. The log has to move away before the temporary home, where a test may have put it, is
  // deleted.
  void TearDown() override {
    img::setRenderThreads(0);
    diag::useDefaultLogFile();
    IsolatedHome::TearDown();
  }
};

// A setter returns a value when it refuses and nothing when it accepts. The address can be changed
// only while nobody is signed in.
TEST_F(Preferences, TheServerAddressBelongsToTheAccountOnceSignedIn) {
  // Another scheme is refused, and so is an address without a host.
  EXPECT_EQ(AppPreferences::setSyncServerAddress("ftp://example.org", *store).has_value(), true);
  EXPECT_EQ(AppPreferences::setSyncServerAddress("https://", *store).has_value(), true);
  // The spaces around the address and its final slash are removed before it is stored.
  EXPECT_FALSE(AppPreferences::setSyncServerAddress(" https://sync.example.org/ ", *store));
  EXPECT_EQ(AppPreferences::syncServerAddress(*store), "https://sync.example.org");
  EXPECT_EQ(SignIn::serverAddress(*store), "https://sync.example.org") << "the next sign-in's server";
  EXPECT_EQ(AppPreferences::accountDescription(*store), "Not signed in");
  UserDefaultsManager::SaveAppleId(std::string("someone@example.org"), *store);
  // Refused although the address itself is valid, and the stored one stays as it was.
  EXPECT_TRUE(AppPreferences::setSyncServerAddress("https://other.example.org", *store));
  EXPECT_EQ(AppPreferences::syncServerAddress(*store), "https://sync.example.org");
  EXPECT_EQ(AppPreferences::accountDescription(*store), "Signed in as someone@example.org on https://sync.example.org");
}

TEST_F(Preferences, ValuesAreStoredDurablyAndTakeEffect) {
  // One more than the available threads and a negative number are both out of range.
  EXPECT_TRUE(AppPreferences::setRenderThreads(img::availableRenderThreads() + 1, *store));
  EXPECT_TRUE(AppPreferences::setRenderThreads(-1, *store));
  EXPECT_FALSE(AppPreferences::setRenderThreads(1, *store));
  EXPECT_EQ(img::renderThreads(), 1);

  // A relative folder is refused, since its meaning would change with the working directory.
  EXPECT_TRUE(AppPreferences::setPhotoLibraryFolder("relative/folder", *store));
  EXPECT_FALSE(AppPreferences::setPhotoLibraryFolder((home / "Pictures" / "Orvane").string(), *store));

  EXPECT_TRUE(AppPreferences::setDiagnosticsLogFile(home.path().string(), *store)) << "a folder";
  const fs::path log = home / "logs" / "orvane.log";
  // The logs folder does not exist yet, so accepting the file and writing to it includes making
  // the folder.
  EXPECT_FALSE(AppPreferences::setDiagnosticsLogFile(log.string(), *store));
  diag::log("written after the move");
  // The line must have reached the file before it is read back.
  diag::flushLog();
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("written after the move"), std::string::npos);

  // Another process (the next start) reads the same values.
  prefs::PreferencesStore again(home / "prefs.json");
  EXPECT_EQ(AppPreferences::renderThreads(again), 1);
  EXPECT_EQ(AppPreferences::photoLibraryRoot(again, "/fallback"), home / "Pictures" / "Orvane");
  EXPECT_EQ(AppPreferences::diagnosticsLogFile(again), log);
  // Clears the count set earlier in this test, so that the 1 seen after apply can only come from
  // the stored value.
  img::setRenderThreads(0);
  AppPreferences::apply(again);
  EXPECT_EQ(img::renderThreads(), 1);

  EXPECT_TRUE(UserDefaultsManager::GetRawLensCorrections(again)) << "corrected unless the user said no";
  // Written through the first store and read through the second, which was opened earlier and has
  // already read this value once. It must notice the change.
  UserDefaultsManager::SaveRawLensCorrections(false, *store);
  EXPECT_FALSE(UserDefaultsManager::GetRawLensCorrections(again));
}
