// The settings, about and what's-new screens driven through their widgets on the
// offscreen platform, against a real orvane-sync-server the tests start.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <semaphore>

#include "catalog/UserDefaultsManager.h"
#include "handoff/CloudRecords.h"
#include "handoff/EditSync.h"
#include "handoff/SignIn.h"
#include "platform/foundation/Bundle.h"
#include "platform/image/RenderThreads.h"
#include "shell/AppPreferences.h"
#include "shell/WhatsNewFeatures.h"
#include "ui/kit/PageStack.h"
#include "ui/kit/PressableButton.h"
#include "ui/settings/AboutPage.h"
#include "ui/settings/EdgeSwipe.h"
#include "ui/settings/ProgressOverlay.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/SettingsWiring.h"
#include "ui/settings/WhatsNewBanner.h"
#include "ui/settings/WhatsNewView.h"
#include "ui/shell/HomeScreenPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShellApplication.h"
#include "tests/ui/UiTestSupport.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;

namespace {

// The server process gets both keys through its environment, and clientWithKeys hands the same
// sync key to the client. Only the deletion key is varied there, so a client with any other value
// is refused on that account alone.
constexpr const char* kDeletionKey = "deletion-key";
constexpr const char* kSyncKey = "sync-key";

// A real orvane-sync-server on a free loopback port, with its own database and keys.
class SyncServer {
 public:
  // The system environment is the base, and the values inserted here replace any of the same name.
  // Port 0 lets the system choose a free port, so the number is known only from what the process
  // prints. The read channel must be standard error, because address() waits on it for that line.
  // Starting does not wait for the server to listen.
  explicit SyncServer(const QString& directory) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANE_SYNC_DATABASE", "sqlite:" + directory + "/sync.sqlite");
    env.insert("ORVANE_SYNC_REGISTRATION", "open");
    env.insert("ORVANE_SYNC_PASSWORD_HASH_COST", "minimal");
    env.insert("ORVANE_SYNC_ACCESS_LOG", "off");
    env.insert("ORVANE_SYNC_ACCOUNT_DELETION_KEY", kDeletionKey);
    env.insert("ORVANE_SYNC_EDIT_SYNC_KEY", kSyncKey);
    process_.setProcessEnvironment(env);
    process_.setReadChannel(QProcess::StandardError);
    process_.start(ORVANE_SYNC_SERVER_PROGRAM, {"--listen", "127.0.0.1:0"});
  }
  ~SyncServer() { stop(); }
  // Does nothing once the process has ended, so a test may stop the server early and the
  // destructor can call this again. The process gets three seconds to end by itself before it is
  // killed.
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
  }
  // Waits for the line that names the chosen port. Output is gathered in output_ because a line
  // may arrive in pieces, and the pattern needs the closing newline so that a port cut off
  // halfway, such as 80 of 8012, is not taken for the whole. A later call finds the line in the
  // kept text at once. The result is empty when nothing arrives for five seconds or the process
  // ends first.
  std::string address() {
    const QRegularExpression listening("listening on (http://[0-9.]+:[0-9]+)\\n");
    auto match = listening.match(output_);
    while (!match.hasMatch() && process_.waitForReadyRead(5000)) {
      output_ += QString::fromUtf8(process_.readAllStandardError());
      match = listening.match(output_);
    }
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
  }

 private:
  QProcess process_;
  QString output_;
};

// Answers message boxes as they come, one answer (a button's text) each, and keeps their
// messages.
struct AlertAnswerer {
  // Answers are used up from the front, one for each box, while messages grows in the order the
  // boxes appeared. Tests compare the size of messages to learn how many boxes came.
  QStringList answers;
  QStringList messages;
  QTimer timer;
  explicit AlertAnswerer(QStringList givenAnswers) : answers(std::move(givenAnswers)) {
    // Polling with a timer also works while a message box runs an event loop of its own and the
    // click that opened it has not returned.
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      messages << box->text();
      // When the list is used up, further boxes are answered with Ok, so an unexpected box shows
      // up as an extra message and does not block the test.
      const QString answer = answers.isEmpty() ? "Ok" : answers.takeFirst();
      for (QAbstractButton* button : box->buttons())
        if (button->text() == answer) return button->click();
      // Reached when no button carries exactly the wanted text. Closing the box keeps the test
      // from hanging on it.
      box->reject();
    });
    timer.start();
  }
};

const foundation::Bundle& shippedBundle() {
  // Built on the first call and kept until the program ends, so a client may go on using the
  // reference in any test.
  static const foundation::Bundle bundle(ORVANE_SOURCE_RESOURCES);
  return bundle;
}

}  // namespace

class SettingsWidgetsTest : public QObject {
  Q_OBJECT

 private:
  // One directory serves the whole run, so every test opens the same prefs.json and init() has to
  // clear what must not carry over.
  QTemporaryDir home_;
  // The shell is built on references to the store, the edit manager and the state. It is declared
  // after them, so it is destroyed before them.
  std::unique_ptr<prefs::PreferencesStore> store_;
  std::unique_ptr<PresetManager> presets_;
  std::unique_ptr<EditManager> edit_;
  std::unique_ptr<PipelineStateManager> state_;
  std::unique_ptr<EditSyncClient> client_;
  std::unique_ptr<ShellApplication> shell_;
  // Addresses the screens ask to open land here through the openUrl callback, so no browser or
  // mail program is started.
  std::vector<QUrl> opened_;

  MainWindow& window() { return shell_->window(); }
  template <typename T>
  T* find(const char* name) {
    // Searches the whole window, pages on the stack included, by object name and type. The result
    // is null when either does not match.
    return window().findChild<T*>(name);
  }

  // Without an argument the deletion callback stays empty, which is enough for tests that do not
  // delete an account. The record callback keeps a plain pointer to the store, so these services
  // must not be used after init() has replaced it.
  SettingsServices settingsServices(std::function<std::string(const std::string&)> deleteUserData = {}) {
    SettingsServices s{*store_, [] { return true; }, std::move(deleteUserData), {}, {}};
    prefs::PreferencesStore* store = store_.get();
    s.saveRecord = [store](const CloudRecord& record) { return SaveCloudRecord(record, *store); };
    s.openUrl = [this](const QUrl& url) { opened_.push_back(url); };
    return s;
  }

  // The window of the application with these settings services, and announcements read
  // from `fetch`.
  void startShell(SettingsServices settings, WhatsNewTrigger::RecordFetch fetch = {}) {
    // The former shell goes first, so two windows never answer the same shortcuts. The settings
    // screens are then installed into the services before the shell is built from them, and the
    // window is sized before start() runs.
    shell_.reset();
    AppServices services{*store_, *edit_, *state_, home_.path().toStdString() + "/Library",
                         home_.path().toStdString() + "/container", {}, std::move(fetch), nullptr, {}, {}, {}};
    installSettingsScreens(services, std::move(settings));
    shell_ = std::make_unique<ShellApplication>(services);
    window().resize(1024, 720);
    shell_->start({});
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
  }

  // Opens the page as a user would, with Ctrl and comma. The result is null when the page on top
  // is not the settings page, so callers check it before use.
  SettingsPage* openSettings() {
    QTest::keyClick(&window(), Qt::Key_Comma, Qt::ControlModifier);
    return qobject_cast<SettingsPage*>(window().pages()->top());
  }

  // A fresh account on `server`, signed in through the product's own sign-in.
  void registerOn(SyncServer& server) {
    const std::string address = server.address();
    QVERIFY(!address.empty());
    // Registering leaves the sign-in in the store, where the later record and deletion calls look
    // for it. Callers give each server a new temporary directory, so an address used in another
    // test or run is not already taken.
    const auto result = SignIn::registerAccount(address, "someone" + std::to_string(std::rand()) + "@example.org",
                                                "a long password", *store_);
    QCOMPARE(int(result.outcome), int(SignIn::Outcome::SignedIn));
  }

  // The client belongs to the fixture, so the returned reference holds until the next call or
  // until cleanup(). Deletion callbacks given to the shell may keep it for that long.
  EditSyncClient& clientWithKeys(const std::string& deletionKey) {
    EditSyncSettings settings;
    settings.accountDeletionKey = deletionKey;
    settings.editSyncKey = kSyncKey;
    settings.isNetworkWorking = [] { return true; };
    client_ = std::make_unique<EditSyncClient>(*store_, shippedBundle(), settings);
    return *client_;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    const std::string root = home_.path().toStdString();
    // Runs once, before init() makes the first store. With animations off, pages and banners reach
    // their end state at once, which lets the tests check depth and geometry right after a click.
    ui_test::usePrivateHome(root);
    PageStack::setAnimationsEnabled(false);
  }

  void init() {
    store_ = std::make_unique<prefs::PreferencesStore>(home_.path().toStdString() + "/prefs.json");
    // Removing these keys makes each test start signed out, even if the one before registered an
    // account. Other stored values are left alone, so a test that depends on one has to set it
    // itself.
    for (const char* key : {UserDefaultsManager::kAppleId, SignIn::kIdentityKindKey, SignIn::kServerAddressKey})
      store_->remove(key);
    presets_ = std::make_unique<PresetManager>();
    edit_ = std::make_unique<EditManager>(*presets_, true);
    state_ = std::make_unique<PipelineStateManager>();
    // Three features with rising ids 1 to 3. The trigger test counts on these numbers, and the
    // geometry test takes its features from the front of this list.
    state_->whatsNewContainer.emplace();
    for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
             {1, "whatsnew-film-packs"}, {2, "whatsnew-my-edits-sync"}, {3, "whatsnew-raw-development"}})
      state_->whatsNewContainer->whatsNew.push_back({id, name});
    opened_.clear();
  }

  void cleanup() {
    // The shell must go before the client, because its deletion callback may hold a reference to
    // that client.
    shell_.reset();
    client_.reset();
  }

  void itemsOpenTheInvitationTheWebSiteAndAbout() {
    startShell(settingsServices());
    SettingsPage* settings = openSettings();
    QVERIFY(settings);
    // init() removed the identifier, so the page has no account to delete.
    QVERIFY2(!find<QPushButton>("deleteAccountButton")->isVisible(), "no identifier, no deletion");

    QTest::mouseClick(find<QPushButton>("tellaFriendButton"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("dravelPresetsButton"), Qt::LeftButton);
    QCOMPARE(opened_.size(), size_t(2));
    QCOMPARE(opened_[0].scheme(), QString("mailto"));
    // The encoded form is compared with the exact address built by the screen, while the check on
    // the body below uses the decoded text with its spaces.
    QCOMPARE(QString::fromUtf8(opened_[0].toEncoded()),
             QString::fromStdString(SettingsScreen::invitationUrl(SettingsScreen::storePageAddress())));
    QVERIFY(opened_[0].toString().contains("body=I am processing images with Orvane for iOS."));
    QCOMPARE(opened_[1].toString().toStdString(), SettingsScreen::makerWebSiteAddress());

    QTest::mouseClick(find<QPushButton>("aboutButton"), Qt::LeftButton);
    auto* about = qobject_cast<AboutPage*>(window().pages()->top());
    QVERIFY(about);
    QCOMPARE(find<QLabel>("labelFooter")->text(), QString("ABOUT"));
    QCOMPARE(about->contentTextView()->toPlainText().toStdString(), AboutScreen::aboutText());
    // At 1024 x 720 the tablet insets apply. Narrowing the window to 390 must give the page that
    // is already open the phone insets without building it again.
    QVERIFY(about->contentTextView()->insets() == AboutScreen::textInsets(LayoutKind::Tablet, about->width()));
    window().resize(390, 844);
    QApplication::processEvents();
    QVERIFY(about->contentTextView()->insets() == (TextInsets{22, 15, 0, 15}));
    QCOMPARE(transitionsForSegue("aboutScreenSegue").dismiss.motion, Motion::RevealFromLeft);
    QTest::keyClick(&window(), Qt::Key_Escape);
    QCOMPARE(window().pages()->top(), settings);
    QTest::mouseClick(find<QPushButton>("closeButton"), Qt::LeftButton);
    QCOMPARE(window().pages()->depth(), 1);

    // A swipe from the left edge closes the page; one from the middle does not.
    for (const int startX : {200, 4}) {
      // The swipe from 200 leaves the page open, so the second round presses the shortcut with
      // settings already on top. The swipe from 4 must then bring the depth to 1, which also shows
      // that the shortcut did not stack a second page.
      SettingsPage* page = openSettings();
      QVERIFY(page);
      QTest::mousePress(page, Qt::LeftButton, {}, QPoint(startX, 300));
      QTest::mouseMove(page, QPoint(startX + 20, 300));
      QTest::mouseMove(page, QPoint(startX + 60, 300));
      QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(startX + 60, 300));
      QCOMPARE(window().pages()->depth(), startX < EdgeSwipe::kEdge ? 1 : 2);
    }
  }

  void preferencesAreStoredAndTakeEffect() {
    // The identifier and server address must be stored before the page is built, since it then
    // shows the account and locks the server field.
    UserDefaultsManager::SaveAppleId(std::string("someone@example.org"), *store_);
    store_->set(SignIn::kServerAddressKey, "https://sync.example.org");
    startShell(settingsServices());
    QVERIFY(openSettings());
    QVERIFY2(find<QLineEdit>("syncServerField")->isReadOnly(), "the account belongs to its server");
    QCOMPARE(find<QLabel>("accountLabel")->text(), QString("Signed in as someone@example.org on https://sync.example.org"));

    find<QSpinBox>("renderThreadsField")->setValue(1);
    // The new value must reach both the running renderer and the store, where it is kept as text.
    QCOMPARE(img::renderThreads(), 1);
    QCOMPARE(store_->get(AppPreferences::kRenderThreads), std::optional<std::string>("1"));
    find<QCheckBox>("lensCorrectionsSwitch")->setChecked(false);
    QVERIFY(!UserDefaultsManager::GetRawLensCorrections(*store_));

    auto* library = find<QLineEdit>("photoLibraryField");
    library->setText("not/absolute");
    // setText alone does not emit editingFinished, so the test emits it as leaving the field
    // would.
    emit library->editingFinished();
    QVERIFY(find<QLabel>("preferencesMessage")->text().contains("absolute"));
    QCOMPARE(library->text(), QString());  // the field shows the stored value again
    const QString folder = home_.path() + "/Pictures";
    library->setText(folder);
    emit library->editingFinished();
    QCOMPARE(store_->get(AppPreferences::kPhotoLibraryFolder), std::optional<std::string>(folder.toStdString()));
    QVERIFY(find<QLabel>("preferencesMessage")->text().contains("next start"));
    // The thread count belongs to the process, not to this window, so the 1 set above must not
    // reach the tests that follow.
    img::setRenderThreads(0);
  }

  // The banner in windows narrower and wider than 375 and lower and higher than the
  // target height: the card's size and place, the got-it button at its bottom when
  // there is room, and scrolling when there is not.
  void bannerGeometry_data() {
    // The expected cards are as wide as the window up to 375. Their heights agree with the smaller
    // of nine tenths of the window and 739 scaled by width: 320 x 568 gives 511, since 568 * 0.9
    // is 511.2, while 320 x 900 gives 631, since 739 * 320 / 375 is 630.6. In these rows one
    // feature fits and three need scrolling.
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("features");
    QTest::addColumn<QSize>("card");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("320x568, one") << QSize(320, 568) << 1 << QSize(320, 511) << false;
    QTest::newRow("320x900, one") << QSize(320, 900) << 1 << QSize(320, 631) << false;
    QTest::newRow("375x667, three") << QSize(375, 667) << 3 << QSize(375, 600) << true;
    QTest::newRow("414x896, one") << QSize(414, 896) << 1 << QSize(375, 739) << false;
    QTest::newRow("1194x834, three") << QSize(1194, 834) << 3 << QSize(375, 739) << true;
    QTest::newRow("1194x600, one") << QSize(1194, 600) << 1 << QSize(375, 540) << false;
  }
  void bannerGeometry() {
    QFETCH(QSize, window);
    QFETCH(int, features);
    QFETCH(QSize, card);
    QFETCH(bool, scrolls);
    QMainWindow host;
    host.resize(window);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    WhatsNewBanner banner(settingsServices(), [&host] { return &host; });
    // Copies the first features from the list init() filled, so a row may ask for three at most.
    std::vector<WhatsNew> unseen(state_->whatsNewContainer->whatsNew.begin(),
                                 state_->whatsNewContainer->whatsNew.begin() + features);
    banner.setUpWhatsNewView(unseen);
    WhatsNewView* view = banner.view();
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->geometry(), QRect(QPoint(0, 0), window));
    QCOMPARE(view->backdropAlpha(), 0.5);
    QCOMPARE(view->cardAlpha(), 1.0);
    const QRect cardRect = view->contentView()->geometry();
    QCOMPARE(cardRect.size(), card);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. The
    // card must end exactly at the window's lower edge.
    QCOMPARE(cardRect.bottom() + 1, window.height());
    // Both centres are rounded by QRect in the same way. A card of 375 in a window of 1194 starts
    // at 409, and both centres come out as 596.
    QCOMPARE(cardRect.center().x(), QRect(QPoint(0, 0), window).center().x());
    QScrollBar* bar = view->scrollView()->verticalScrollBar();
    // A scroll bar with a maximum of 0 has nowhere to go, so this tells whether the content is
    // higher than its view.
    QCOMPARE(bar->maximum() > 0, scrolls);
    if (!scrolls) {
      const QRect gotIt = view->gotItButton()->geometry();
      // The free space takes the place of the last feature's spacing (6) and pushes the
      // got-it button down to the card's bottom.
      const int below = card.height() - (gotIt.bottom() + 1);
      QVERIFY2(below >= 0 && below <= 6, qPrintable(QString::number(below)));
    }
    // The card follows the window.
    host.resize(window.width(), 2000);
    QCOMPARE(view->contentView()->geometry().bottom() + 1, 2000);
  }

  // With animations the chains end where the instant path does: risen, then gone.
  void theBannerRisesAndFallsWithItsAnimations() {
    QMainWindow host;
    host.resize(390, 844);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The switch holds for the whole process, so it has to be off again before the next test.
    PageStack::setAnimationsEnabled(true);
    WhatsNewBanner banner(settingsServices(), [&host] { return &host; });
    banner.setUpWhatsNewView({state_->whatsNewContainer->whatsNew.front()});
    WhatsNewView* view = banner.view();
    // Right after the call the card is still on its way up, so its top is below the window's top
    // and the end values can be checked only when the animation has finished.
    QVERIFY(view->animating());
    QVERIFY(view->contentView()->geometry().top() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!view->animating(), 3000);
    QCOMPARE(view->contentView()->geometry().bottom() + 1, 844);
    QCOMPARE(view->backdropAlpha(), 0.5);
    QCOMPARE(view->cardAlpha(), 1.0);
    QTest::mouseClick(view->gotItButton(), Qt::LeftButton);
    QVERIFY(view->animating());
    QTRY_VERIFY_WITH_TIMEOUT(!view->animating(), 3000);
    // Switched off before the last checks, so that a failure in one of them does not leave
    // animations on for later tests.
    PageStack::setAnimationsEnabled(false);
    QVERIFY(!view->isVisible() && !view->contentView()->isVisible());
    QCOMPARE(view->cardAlpha(), 0.0);
    QVERIFY(view->contentView()->geometry().top() >= 844);  // below the window
  }

  // Ids run from 1 to 3, and features above the last seen id are unseen. A missing record, an
  // empty value and text that is no number all count like 0 and show three. A value of 2 leaves
  // only feature 3, and 3 leaves nothing to announce.
  void theTriggerAnnouncesWhatIsUnseen_data() {
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QString>("lastSeen");
    QTest::addColumn<int>("shown");
    QTest::newRow("no record") << false << "" << 3;
    QTest::newRow("empty") << true << "" << 3;
    QTest::newRow("0") << true << "0" << 3;
    QTest::newRow("abc") << true << "abc" << 3;
    QTest::newRow("2") << true << "2" << 1;
    QTest::newRow("largest id") << true << "3" << 0;
  }
  void theTriggerAnnouncesWhatIsUnseen() {
    QFETCH(bool, hasRecord);
    QFETCH(QString, lastSeen);
    QFETCH(int, shown);
    // Atomic, because the count may be raised on another thread than the one that reads it here.
    std::atomic<int> fetches{0};
    const std::string value = lastSeen.toStdString();
    startShell(settingsServices(), [&, hasRecord, value](const std::string& type)
                   -> std::optional<std::vector<std::map<std::string, std::string>>> {
      ++fetches;
      if (type != "WhatsNewTracker") return std::nullopt;
      // An empty list means the question was answered and no record exists, unlike nullopt, which
      // gives no answer at all.
      if (!hasRecord) return std::vector<std::map<std::string, std::string>>{};
      return std::vector<std::map<std::string, std::string>>{{{"LastSeenFeatureId", value}}};
    });
    QTRY_COMPARE(fetches.load(), 1);
    // The banner may appear a little after the fetch was counted. The wait also gives an unwanted
    // banner time to show up in the row that expects none.
    QTest::qWait(50);
    const auto banners = window().findChildren<WhatsNewView*>();
    QCOMPARE(banners.size(), qsizetype(shown > 0 ? 1 : 0));
    if (shown == 0) return;
    QCOMPARE(int(banners.front()->unseenFeaturesArray().size()), shown);
    QCOMPARE(banners.front()->contentView()->findChildren<QPushButton*>("whatsNewFeature").size(), qsizetype(shown));
  }

  void gotItStoresTheLastSeenFeatureOnTheServer() {
    QTemporaryDir data;
    SyncServer server(data.path());
    // The account must exist before the banner saves, because the record is written and read back
    // with the sign-in kept in the store.
    registerOn(server);
    QMainWindow host;
    host.resize(390, 844);
    host.show();
    WhatsNewBanner banner(settingsServices(), [&host] { return &host; });
    const std::vector<WhatsNew> unseen{{4, "whatsnew-film-packs"}, {5, "whatsnew-raw-development"}};
    banner.setUpWhatsNewView(unseen);
    QTest::mouseClick(banner.view()->gotItButton(), Qt::LeftButton);
    // The click does not promise that the record has arrived, so the saves are awaited before it
    // is read back. Of ids 4 and 5, the stored value must be 5.
    QVERIFY(banner.waitForSaves());
    QVERIFY(!banner.view()->isVisible());
    QCOMPARE(banner.view()->backdropAlpha(), 0.0);
    const auto records = FetchCloudRecords(WhatsNewTracker::kRecordType, *store_);
    QVERIFY(records && records->size() == 1);
    QCOMPARE(records->front().recordName, std::string("WhatsNewTracker"));
    QCOMPARE(records->front().fields.at("LastSeenFeatureId"), std::string("5"));

    // Once per process: a second announcement builds nothing new.
    WhatsNewView* first = banner.view();
    banner.setUpWhatsNewView(unseen);
    QCOMPARE(banner.view(), first);
    QCOMPARE(host.findChildren<WhatsNewView*>().size(), qsizetype(1));
  }

  // Account deletion through the page against a real server: deleted (empty answer),
  // the server gone ("-1"), and refused with the server's reason.
  void accountDeletionAgainstARealServer_data() {
    // The local identity never registers on the server that is started, and its deletion must end
    // like the successful one.
    QTest::addColumn<QString>("kind");
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("server stopped") << "stopped";
    QTest::newRow("refused") << "refused";
    QTest::newRow("local identity") << "local";
  }
  void accountDeletionAgainstARealServer() {
    QFETCH(QString, kind);
    QTemporaryDir data;
    SyncServer server(data.path());
    if (kind == "local") {
      QCOMPARE(int(SignIn::useLocalIdentity(*store_).outcome), int(SignIn::Outcome::SignedIn));
    } else {
      registerOn(server);
    }
    // Gives the deletion something to remove, so the checks below can tell whether local edits
    // were cleared or kept.
    UserDefaultsManager::SaveMyEdits(std::string("{\"kept\": true}"), *store_);
    EditSyncClient& client = clientWithKeys(kind == "refused" ? "wrong-key" : kDeletionKey);
    startShell(settingsServices([&client](const std::string& appleId) { return client.DeleteUserData(appleId); }));
    QVERIFY(!find<PressableButton>("loadPhotoButton") || find<PressableButton>("loadPhotoButton")->isEnabled());
    SettingsPage* page = openSettings();
    QVERIFY(page);
    auto* item = find<QPushButton>("deleteAccountButton");
    QVERIFY(item->isVisible());
    // Stopped only now, because registering needed a running server.
    if (kind == "stopped") server.stop();

    // The first two answers confirm the deletion, and the third closes the alert that follows a
    // failure. A successful deletion shows two boxes and leaves the last answer unused.
    AlertAnswerer answerer({"Yes", "Yes", "Ok"});
    QTest::mouseClick(item, Qt::LeftButton);
    const bool deleted = kind == "deleted" || kind == "local";
    if (deleted) {
      // Success closes the settings page and returns to the home screen. Polling is needed because
      // the answer comes some time after the click.
      QTRY_COMPARE_WITH_TIMEOUT(window().pages()->depth(), 1, 10000);
      QCOMPARE(answerer.messages.size(), qsizetype(2));
      QVERIFY(!UserDefaultsManager::GetAppleId(*store_));
      QVERIFY(!UserDefaultsManager::GetMyEdits(*store_));
      QVERIFY2(!find<PressableButton>("loadPhotoButton")->isEnabled(), "the gate is closed again");
      QVERIFY(find<QPushButton>("signInButton")->isVisible());
      return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(answerer.messages.size(), qsizetype(3), 10000);
    QCOMPARE(answerer.messages[0].toStdString(), kFirstDeletionAlert.message);
    QCOMPARE(answerer.messages[1].toStdString(), kSecondDeletionAlert.message);
    // A stopped server gives the fixed failure text, a refusal the server's own reason. The
    // expected opening has 63 characters, so a size above 66 means that at least four characters
    // of reason follow it.
    if (kind == "stopped")
      QCOMPARE(answerer.messages[2].toStdString(), kDeletionFailedAlert.message);
    else
      QVERIFY2(answerer.messages[2].startsWith("Sorry, your account could not be deleted. The server answered: ") &&
                   answerer.messages[2].size() > 66,
               qPrintable(answerer.messages[2]));
    // After a failure the same page stays on top, and both the identifier and the edits are still
    // stored, so the user can try again.
    QCOMPARE(window().pages()->top(), page);
    QVERIFY2(!find<ui::ProgressOverlay>("uiDisablerView")->isVisible(), "the overlay ends");
    QVERIFY(UserDefaultsManager::GetAppleId(*store_));
    QVERIFY(UserDefaultsManager::GetMyEdits(*store_));
  }

  // While the server is asked, the overlay holds every input and the clock turns.
  void theOverlayHoldsTheWindowWhileTheServerAnswers() {
    UserDefaultsManager::SaveAppleId(std::string("someone"), *store_);
    // Starts at 0, so the deletion callback blocks until the test releases it. That keeps the
    // overlay up long enough to be examined, and it works only because the callback runs off the
    // main thread.
    std::binary_semaphore release(0);
    startShell(settingsServices([&release](const std::string&) {
      release.acquire();
      return std::string("-1");
    }));
    QVERIFY(openSettings());
    AlertAnswerer answerer({"Yes", "Yes", "Ok"});
    QTest::mouseClick(find<QPushButton>("deleteAccountButton"), Qt::LeftButton);
    auto* overlay = find<ui::ProgressOverlay>("uiDisablerView");
    QTRY_VERIFY(overlay->isVisible());
    QCOMPARE(overlay->minutesPeriodMs(), 1100);
    // The hour hand takes twelve times as long as the minute hand, as on a real clock: 12 * 1100
    // is 13200.
    QCOMPARE(overlay->hoursPeriodMs(), 13200);
    QVERIFY(overlay->clockRunning());
    QVERIFY(overlay->handsVisible());
    QCOMPARE(overlay->dimAlpha(), 0.5);
    QTest::keyClick(&window(), Qt::Key_Escape);
    QTest::mouseClick(find<QPushButton>("closeButton"), Qt::LeftButton);
    QCOMPARE(window().pages()->depth(), 2);  // nothing closes the page meanwhile
    // Lets the callback return its failure answer. The overlay must then go, and the third box,
    // which reports the failure, must come.
    release.release();
    QTRY_VERIFY(!overlay->isVisible());
    QTRY_COMPARE(answerer.messages.size(), qsizetype(3));
  }
};

// Creates the application object and runs the private slots in the order they are declared,
// calling init() and cleanup() around each test and each data row.
QTEST_MAIN(SettingsWidgetsTest)
#include "SettingsWidgetsTest.moc"
