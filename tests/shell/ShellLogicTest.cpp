/*
 * Checks the rules of the start-up, home screen, theme and window layout code without showing a
 * window. The home screen tests share a fixture whose preferences lie in a temporary home and
 * whose hooks count syncs and answer the photo question. Those answers are queued on a main queue
 * that runs only when a test pumps it, so a test can look at the screen before and after an answer
 * arrives. The what's-new trigger instead gets dispatchers that run their blocks at once, so its
 * effects are complete when it returns.
 */
#include <gtest/gtest.h>

#include <thread>

#include "catalog/UserDefaultsManager.h"
#include "platform/dispatch/MainQueue.h"
#include "shell/AppDelegate.h"
#include "shell/DeviceDetector.h"
#include "shell/HomeScreen.h"
#include "shell/ThemeManager.h"
#include "shell/WhatsNewTrigger.h"
#include "shell/WindowLayout.h"
#include "tests/support/TempDir.h"

using namespace orvane;
namespace fs = std::filesystem;

TEST(ThemeManager, PaletteAndFonts) {
  ThemeManager theme;
  EXPECT_EQ(theme.GetUIColourActive(), (Colour{0x4F / 255.0, 0x5B / 255.0, 0x6E / 255.0, 1}));
  EXPECT_EQ(theme.GetBgColourMain(), (Colour{0xE6 / 255.0, 0xE3 / 255.0, 0xE5 / 255.0, 1}));
  EXPECT_EQ(theme.GetBgColourNavPanel().alpha, 0.8);
  EXPECT_EQ(theme.GetBgImageView(), (Colour{0xC5 / 255.0, 0xC3 / 255.0, 0xC4 / 255.0, 1}));
  EXPECT_EQ(theme.GetBgColourExportView(), (Colour{0, 0, 0, 0.5}));
  // Compares addresses, not colours: both calls must refer to the same stored object.
  EXPECT_EQ(&theme.GetBgColourMain(), &theme.GetBgColourMain()) << "made once";
  EXPECT_EQ(theme.GetWelcomeFont(), (Font{"Helvetica-Light", 24}));
  EXPECT_EQ(theme.GetCropFont().size, 11);
  // After the # signs 00FF80 is read as red 0, green 255 and blue 128, each divided by 255; the
  // alpha comes from the second argument.
  EXPECT_EQ(colorwithHexString("##00FF80", 0.3), (Colour{0, 1, 128 / 255.0, 0.3})) << "every leading # is skipped";
  // Seven digits set bit 24 as well. It is dropped, which leaves FF0000, pure red.
  EXPECT_EQ(colorwithHexString("1FF0000", 1), (Colour{1, 0, 0, 1})) << "only bits 0-23 count";
}

TEST(WindowLayout, WidthPicksTheLayoutAndTheWindowIsTheScreen) {
  EXPECT_EQ(layoutForWidth(390), LayoutKind::Phone);
  EXPECT_EQ(layoutForWidth(699), LayoutKind::Phone);
  // The limit itself already belongs to the tablet layout.
  EXPECT_EQ(layoutForWidth(700), LayoutKind::Tablet);
  const device::Screen s = screenForWindow(1024, 768, 2);
  EXPECT_EQ(s.idiom, device::Idiom::Tablet);
  EXPECT_EQ(s.scale, 2);
  // Must come before the detector's first look at the screen, since that look fixes its size.
  device::setMainScreen(screenForWindow(390, 844, 1));
  DeviceDetector detector;
  EXPECT_EQ(detector.shorterSide(), 390);
  device::setMainScreen(screenForWindow(1200, 800, 1));
  // 844 comes from the first screen of 390 x 844; the new one would give 1200.
  EXPECT_EQ(detector.longerSide(), 844) << "the detector keeps the size it first saw";
  EXPECT_FALSE(detector.hasNoHomeButton());
}

// Signing in is only an identifier in the store here, so a test opens or closes the gate by saving
// one before it makes the screen.
class HomeScreenGate : public testing_support::IsolatedHome {
 protected:
  void SetUp() override {
    IsolatedHome::SetUp();
    store = std::make_unique<prefs::PreferencesStore>(home / "prefs.json");
  }
  HomeScreen make(photos::AuthorizationStatus answer = photos::AuthorizationStatus::Authorized) {
    HomeScreen::Hooks hooks;
    hooks.startSync = [this] { ++syncs; };
    hooks.requestPhotoAccess = [answer](std::function<void(photos::AuthorizationStatus)> done) {
      // The answer comes from another thread, as a system callback may. Joining it means that the
      // answer is already queued when the click returns, so the checks do not depend on timing.
      std::thread([done, answer] { done(answer); }).join();
    };
    hooks.onMain = [](std::function<void()> block) { dispatch::pumpableMain().async(std::move(block)); };
    return HomeScreen(*store, hooks);
  }
  std::unique_ptr<prefs::PreferencesStore> store;
  int syncs = 0;
};

TEST_F(HomeScreenGate, ClosedWithoutIdentifierOpenAfterSignInClosedAgainByTheUnwind) {
  for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>("")}) {
    UserDefaultsManager::SaveAppleId(id, *store);
    HomeScreen screen = make();
    screen.viewDidLoad();
    EXPECT_FALSE(screen.appleIdButtonHidden());
    EXPECT_FALSE(screen.loadPhotoEnabled());
    bool answered = false;
    EXPECT_FALSE(screen.loadPhotoButtonClick(false, [&](auto) { answered = true; })) << "the picker is refused";
    // The queue is run before the check, so an answer that had been queued by mistake would be
    // noticed.
    dispatch::pumpableMain().pump();
    EXPECT_FALSE(answered);
    EXPECT_EQ(syncs, 0);

    // The identifier is saved first, and only then is the screen told of the sign-in.
    UserDefaultsManager::SaveAppleId(std::string("someone@example.org"), *store);
    screen.didSignIn();
    EXPECT_TRUE(screen.appleIdButtonHidden());
    EXPECT_TRUE(screen.loadPhotoEnabled());
    EXPECT_EQ(syncs, 1) << "a signed-in home screen starts the sync";
    // The identifier is still in the store at this point, so the unwind closes the gate without
    // relying on its removal.
    screen.unwindToAppHomeScreen();
    EXPECT_FALSE(screen.loadPhotoEnabled());
    EXPECT_FALSE(screen.appleIdButtonHidden());
    // Both passes use the same counter, and the second expects to start from 0.
    syncs = 0;
  }
}

TEST_F(HomeScreenGate, PhotoAccessAnswersArriveOnTheMainQueue) {
  UserDefaultsManager::SaveAppleId(std::string("someone@example.org"), *store);
  using A = HomeScreen::PhotoAccessAnswer;
  using S = photos::AuthorizationStatus;
  const std::pair<S, A> cases[] = {{S::Authorized, A::OpenPicker},
                                   {S::Denied, A::ShowAccessDenied},
                                   {S::Restricted, A::ShowAccessDenied},
                                   {S::NotDetermined, A::Nothing}};
  // The click is accepted for every status. What happens next is decided only by the answer:
  // denied and restricted lead to the same message, and an undecided status leads to nothing.
  for (const auto& [status, expected] : cases) {
    HomeScreen screen = make(status);
    screen.viewDidLoad();
    screen.loadPhotoButtonTouchDown();
    EXPECT_EQ(screen.loadPhotoAlpha(), 0.5);
    std::optional<A> answer;
    // The callback writes to a local variable, so the queue must be pumped before this pass of the
    // loop ends.
    EXPECT_TRUE(screen.loadPhotoButtonClick(true, [&](A a) { answer = a; }));
    EXPECT_EQ(screen.loadPhotoAlpha(), 1.0) << "the phone layout's button comes back at once";
    EXPECT_FALSE(answer) << "not before the main queue runs";
    dispatch::pumpableMain().pump();
    EXPECT_EQ(answer, expected);
  }
}

// A finger that leaves the button must restore its look, although no click follows.
TEST_F(HomeScreenGate, PressedLooks) {
  HomeScreen screen = make();
  screen.settingsButtonTouchDown();
  EXPECT_EQ(screen.settingsAlpha(), 0.5);
  screen.settingsButtonTouchUpOutside();
  EXPECT_EQ(screen.settingsAlpha(), 1.0);
  screen.loadPhotoButtonTouchDown();
  screen.loadPhotoButtonDragOutside();
  EXPECT_EQ(screen.loadPhotoAlpha(), 1.0);
  EXPECT_TRUE(HomeScreen::prefersStatusBarHidden(0));
  EXPECT_FALSE(HomeScreen::prefersStatusBarHidden(5));
}

TEST_F(HomeScreenGate, StartUpAndLifeCycle) {
  fs::create_directories(home / "res");
  testing_support::writeText(home / "res" / "WhatsNew.txt", R"({"whatsNew":[{"id":3,"buttonName":"OK"}]})");
  const foundation::Bundle bundle(home / "res");
  PipelineStateManager state;
  std::vector<std::string> events;
  // Both callbacks write into one list, so the order of the layout choice and the inhibit calls is
  // checked together.
  AppDelegate app({*store, state, bundle,
                   [&](LayoutKind k) { events.push_back(k == LayoutKind::Phone ? "phone" : "tablet"); },
                   [&](bool on) { events.push_back(on ? "inhibit" : "release"); }});
  EXPECT_TRUE(app.didFinishLaunching(1200));
  ASSERT_TRUE(state.whatsNewContainer);
  EXPECT_EQ(state.whatsNewContainer->whatsNew.size(), 1u);
  app.applicationDidBecomeActive();
  app.applicationWillResignActive();
  app.applicationDidBecomeActive();
  // The app is active when it ends, so the termination itself has to release what the last
  // activation inhibited.
  app.applicationWillTerminate();
  EXPECT_EQ(events, (std::vector<std::string>{"tablet", "inhibit", "release", "inhibit", "release"}));
  EXPECT_EQ(store->get(UserDefaultsManager::kLaunchCounter).has_value(), true);
}

namespace {
// Records each last-seen value it is asked about and reports no unseen features. The banner is set
// up all the same, so the count shows how often the trigger reached that step.
struct Banner : WhatsNewBannerHost {
  std::vector<std::optional<std::string>> asked;
  int shown = 0;
  std::vector<WhatsNew> GetUnseenWhatsNewFeatures(const std::optional<std::string>& last, PipelineStateManager&) override {
    asked.push_back(last);
    return {};
  }
  void setUpWhatsNewView(const std::vector<WhatsNew>&) override { ++shown; }
};
}  // namespace

TEST(WhatsNewTrigger, ReadsTheTrackerRecordAndStopsWhenItCannot) {
  using Records = std::optional<std::vector<std::map<std::string, std::string>>>;
  PipelineStateManager state;
  Banner banner;
  const auto run = [&](Records records) {
    WhatsNewTrigger trigger{[records](const std::string& type) {
                              EXPECT_EQ(type, "WhatsNewTracker");
                              return records;
                            },
                            &banner, [](auto block) { block(); }, [](auto block) { block(); }};
    trigger.handleWhatsNewNotification(state);
  };
  run(std::nullopt);
  EXPECT_EQ(banner.shown, 0) << "no account or an error: no banner";
  // Here the query succeeded and found no record, unlike the nullopt above: the banner is asked
  // with no last-seen value.
  run(Records(std::in_place));
  // The first record counts, not the highest number: 7 is passed on although 9 follows.
  run(Records({{{"LastSeenFeatureId", "7"}}, {{"LastSeenFeatureId", "9"}}}));
  // Two entries for three runs, as the failed query never reached the banner.
  EXPECT_EQ(banner.asked, (std::vector<std::optional<std::string>>{std::nullopt, "7"}));
  EXPECT_EQ(banner.shown, 2);
}
