// The application's window driven through its real widgets on the offscreen platform:
// the sign-in gate, the hand-off of real photos and videos, a second start handing its
// URL to the first, the pressed looks, the layouts and the keys.
#include <QApplication>
#include <QMessageBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "catalog/UserDefaultsManager.h"
#include "handoff/HandOffNames.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/photos/Importer.h"
#include "shell/DeviceTypeManager.h"
#include "ui/kit/PageStack.h"
#include "ui/kit/PressableButton.h"
#include "ui/editor/EditorPage.h"
#include "ui/shell/HomeScreenPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShortcutsDialog.h"
#include "ui/shell/ShellApplication.h"
#include "ui/shell/SignInDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace fs = std::filesystem;
using namespace orvane;
using ui_test::testMedia;
using namespace orvane::ui;

namespace {

// Answers the next message box with its accepting button, keeping its texts.
struct ModalCatcher {
  // Both texts stay empty until a box has been answered, so a test can poll them to learn that it
  // came.
  QString title, text;
  QTimer timer;
  // Looks every 20 ms instead of once, because the box may open some time after the call. A
  // running timer also fires inside the nested event loop of a modal dialog, where the test's own
  // code is held up.
  void arm() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      // With no modal widget, or one that is not a message box, the tick does nothing and the next
      // one looks again.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // Stopped before the box is accepted, so one arm() answers one box at most.
        timer.stop();
        title = box->windowTitle();
        text = box->text();
        box->accept();
      }
    });
    timer.start();
  }
};

// A real orvane-sync-server on a free port of this machine, with its own database.
class SyncServer {
 public:
  // start() does not wait for the process. A program that cannot be started is noticed later, when
  // address() comes back empty and output() gives the reason.
  SyncServer(const QString& directory, bool registrationOpen) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANE_SYNC_DATABASE", "sqlite:" + directory + "/sync.sqlite");
    env.insert("ORVANE_SYNC_REGISTRATION", registrationOpen ? "open" : "closed");
    env.insert("ORVANE_SYNC_PASSWORD_HASH_COST", "minimal");
    env.insert("ORVANE_SYNC_ACCESS_LOG", "off");
    process_.setProcessEnvironment(env);
    // waitForReadyRead() in address() watches the current read channel, and the listening line is
    // looked for on standard error.
    process_.setReadChannel(QProcess::StandardError);
    // Port 0 lets the system choose a free port, so the real number is known only from what the
    // server prints.
    process_.start(ORVANE_SYNC_SERVER_PROGRAM, {"--listen", "127.0.0.1:0"});
  }
  ~SyncServer() {
    process_.terminate();
    // Asks politely first and kills after three seconds, so a hanging server cannot outlive the
    // test.
    if (!process_.waitForFinished(3000)) process_.kill();
  }
  // "http://127.0.0.1:PORT" once the server says it listens.
  QString address() {
    // The closing newline is part of the pattern because output arrives in pieces: with
    // "...127.0.0.1:54" read and "321\n" still to come, a pattern without it would answer port 54
    // instead of 54321.
    const QRegularExpression listening("listening on (http://[0-9.]+:[0-9]+)\\n");
    auto match = listening.match(output_);
    // The five seconds count for each wait, not for the whole loop. A timeout or the end of the
    // process leaves the loop without a match, which gives an empty address; a later call finds
    // the line in the output already kept.
    while (!match.hasMatch() && process_.waitForReadyRead(5000)) {
      output_ += QString::fromUtf8(process_.readAllStandardError());
      match = listening.match(output_);
    }
    return match.hasMatch() ? match.captured(1) : QString();
  }

  QString output() const { return output_ + " " + process_.errorString(); }

 private:
  QProcess process_;
  QString output_;
};

}  // namespace

// Each test gets new managers and a new shell from init(), and reads the window's effects through
// the same store_, edit_ and state_ objects that the shell was given. The temporary home is shared
// by all the tests, so whatever they leave in it has to be removed or overwritten.
class ShellWidgetsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  std::unique_ptr<prefs::PreferencesStore> store_;
  std::unique_ptr<PresetManager> presets_;
  std::unique_ptr<EditManager> edit_;
  std::unique_ptr<PipelineStateManager> state_;
  // Declared after the objects it works on, so it is destroyed before them.
  std::unique_ptr<ShellApplication> shell_;
  fs::path container_, library_;

  MainWindow& window() { return shell_->window(); }
  HomeScreenPage* home() { return window().homeScreen(); }
  // Matches both the object name and the type and gives null when either differs. The widget
  // belongs to the present test's window, so the pointer is of no use after cleanup().
  template <typename T>
  T* find(const char* name) {
    return window().findChild<T*>(name);
  }
  // Writes the identifier to the store and tells no widget. Tests that go on to click the home
  // screen's buttons call didSignIn() as well; the hand-off tests need the stored identifier
  // alone.
  void signInLocally() {
    UserDefaultsManager::SaveAppleId(std::string("local-test-identity"), *store_);
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    const std::string root = home_.path().toStdString();
    ui_test::usePrivateHome(root);
    // Without animations a test can check the page depth and the top page straight after the key
    // or hand-off that changes them.
    PageStack::setAnimationsEnabled(false);
  }

  void init() {
    store_ = std::make_unique<prefs::PreferencesStore>(home_.path().toStdString() + "/prefs.json");
    // prefs.json outlives the single test, so an identifier saved by the previous one is removed
    // here, before the shell starts, and every test begins signed out.
    store_->remove(UserDefaultsManager::kAppleId);
    presets_ = std::make_unique<PresetManager>();
    edit_ = std::make_unique<EditManager>(*presets_, true);
    state_ = std::make_unique<PipelineStateManager>();
    container_ = sharedContainerDirectory();
    library_ = home_.path().toStdString() + "/Library";
    AppServices services{*store_, *edit_, *state_, library_, container_, {}, {}, nullptr, {}, {}, {}};
    // Stands in for the dialog: it signs in at once and reports success, so a click on the sign-in
    // button does not block. Tests that want the real dialog replace this function through
    // window().services().
    services.runSignIn = [this](QWidget*) {
      signInLocally();
      return true;
    };
    shell_ = std::make_unique<ShellApplication>(services);
    window().resize(1024, 720);
    shell_->start({});
    // The tests ask for isVisible() and send mouse and key events, which need a window that is
    // really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
  }

  void cleanup() {
    // The shell goes first, before its library folder is deleted and before the next init()
    // replaces the store and managers it uses.
    shell_.reset();
    // Also removes the plain file that the denied-library test puts in the folder's place; a path
    // that does not exist is no error.
    fs::remove_all(library_);
  }

  void firstStartWithoutIdentifierKeepsTheGateClosed() {
    auto* load = find<PressableButton>("loadPhotoButton");
    auto* signIn = find<QPushButton>("signInButton");
    QVERIFY(load && signIn);
    QVERIFY(!load->isEnabled());
    QVERIFY(signIn->isVisible());
    // The key goes to the window, not to the button, so the shortcut has to respect the gate by
    // itself: a disabled button alone would not stop it.
    QTest::keyClick(&window(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(window().pages()->depth(), 1);  // the picker is refused
  }

  void signingInOpensTheGateWithoutARestart() {
    QTest::mouseClick(find<QPushButton>("signInButton"), Qt::LeftButton);
    QVERIFY(find<PressableButton>("loadPhotoButton")->isEnabled());
    QVERIFY(!find<QPushButton>("signInButton")->isVisible());
    // The way back in the same window: after the unwind the load button is disabled and the
    // sign-in button shown again.
    home()->unwindToAppHomeScreen();
    QVERIFY(!find<PressableButton>("loadPhotoButton")->isEnabled());
    QVERIFY(find<QPushButton>("signInButton")->isVisible());
  }

  void signInAgainstARealServerOpensTheGate() {
    // Declared before the server, so the folder with the database is deleted only after the
    // server's destructor has ended the process.
    QTemporaryDir data;
    SyncServer server(data.path(), true);
    const QString address = server.address();
    QVERIFY2(!address.isEmpty(), qPrintable("the sync server did not start: " + server.output()));
    QVERIFY(!find<PressableButton>("loadPhotoButton")->isEnabled());

    // The window's own sign-in: the dialog over it, filled in and answered by the server.
    window().services().runSignIn = [this](QWidget* parent) {
      SignInDialog dialog(*store_, parent);
      return dialog.exec() == QDialog::Accepted;
    };
    QString error;
    QTimer driver;
    bool submitted = false;
    // The click on the sign-in button below does not return until dialog.exec() does, so the form
    // is filled in from this timer inside the dialog's event loop. The first tick that finds an
    // idle dialog submits it, ticks during the request do nothing, and an accepted dialog is no
    // longer there to be found.
    connect(&driver, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<SignInDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->busy()) return;
      if (submitted) {  // still open after the answer: it failed, and says why
        error = dialog->errorText();
        // Ends exec(), so a refused registration fails the test with its text instead of leaving
        // it hanging.
        dialog->reject();
        return;
      }
      dialog->findChild<QLineEdit*>("serverField")->setText(address);
      dialog->findChild<QLineEdit*>("emailField")->setText("ada@example.org");
      dialog->findChild<QLineEdit*>("passwordField")->setText("a long enough password");
      QTest::mouseClick(dialog->findChild<QPushButton*>("createAccountButton"), Qt::LeftButton);
      submitted = true;
    });
    driver.start(20);
    QTest::mouseClick(find<QPushButton>("signInButton"), Qt::LeftButton);
    driver.stop();
    // Checked before the gate, so that a failure reports the dialog's own explanation and not just
    // a disabled button.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(find<PressableButton>("loadPhotoButton")->isEnabled());
    QVERIFY(!find<QPushButton>("signInButton")->isVisible());
    // A missing identifier and an empty one count as the same failure.
    QCOMPARE(UserDefaultsManager::GetAppleId(*store_).value_or("").empty(), false);

    // The errors the dialog explains, each answered by a real server or a missing one.
    QTemporaryDir closedData;
    // A second server with its own database and registration closed; the first keeps running,
    // because the wrong-password case needs the account just created on it.
    SyncServer closed(closedData.path(), false);
    const QString closedAddress = closed.address();
    QVERIFY2(!closedAddress.isEmpty(), qPrintable(closed.output()));
    struct Case {
      QString server, email, password;
      const char* button;
      QString expected;
    };
    // The cases are a known account with a wrong password, a port where no server is expected to
    // answer, and a new account at the server with closed registration. The second text repeats
    // the address as it was typed.
    const Case cases[] = {
        {address, "ada@example.org", "not the password", "signInButton", "The e-mail address or the password is wrong."},
        {"http://127.0.0.1:1", "ada@example.org", "a long enough password", "signInButton",
         "The server at http://127.0.0.1:1 cannot be reached. Check the address and your network connection."},
        {closedAddress, "bob@example.org", "a long enough password", "createAccountButton",
         "This server does not accept new accounts. Ask its owner for one, or use Orvane on this computer only."},
    };
    for (const Case& c : cases) {
      SignInDialog dialog(*store_, &window());
      // show() instead of exec() keeps control here, so the busy state can be checked right after
      // the click.
      dialog.show();
      dialog.findChild<QLineEdit*>("serverField")->setText(c.server);
      dialog.findChild<QLineEdit*>("emailField")->setText(c.email);
      dialog.findChild<QLineEdit*>("passwordField")->setText(c.password);
      QTest::mouseClick(dialog.findChild<QPushButton*>(c.button), Qt::LeftButton);
      QVERIFY(dialog.busy());  // the request runs off the main thread
      QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 15000);
      QCOMPARE(dialog.errorText(), c.expected);
      // A failed request leaves the dialog open for another try.
      QVERIFY(dialog.isVisible());
    }
  }

  void theLocalIdentityOpensTheGate() {
    window().services().runSignIn = [this](QWidget* parent) {
      SignInDialog dialog(*store_, parent);
      // Queued before exec() blocks and run by its event loop. Naming the dialog as context drops
      // the call if the dialog is gone by then.
      QTimer::singleShot(50, &dialog, [&dialog] {
        QTest::mouseClick(dialog.findChild<QPushButton*>("localOnlyButton"), Qt::LeftButton);
      });
      return dialog.exec() == QDialog::Accepted;
    };
    QTest::mouseClick(find<QPushButton>("signInButton"), Qt::LeftButton);
    QVERIFY(find<PressableButton>("loadPhotoButton")->isEnabled());
    // An open gate would not tell the two kinds of identifier apart, so the kind is asked for too.
    QVERIFY(SignIn::isLocalIdentity(*store_));
  }

  void buttonsLookPressedWhileTheMouseIsDown() {
    signInLocally();
    // Enables the load button, which would not react to a press while disabled.
    home()->didSignIn();
    auto* settings = find<PressableButton>("settingsButton");
    QTest::mousePress(settings, Qt::LeftButton);
    QCOMPARE(settings->alpha(), 0.5);
    // Letting go at (-5, -5), outside the button, brings the normal look back without a click, so
    // no other page or window opens in the middle of the test.
    QTest::mouseRelease(settings, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(settings->alpha(), 1.0);
    auto* load = find<PressableButton>("loadPhotoButton");
    QTest::mousePress(load, Qt::LeftButton);
    QCOMPARE(load->alpha(), 0.5);
    QTest::mouseRelease(load, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(load->alpha(), 1.0);
  }

  void aDeniedLibraryShowsTheAlert() {
    signInLocally();
    home()->didSignIn();
    // A library folder that cannot be used: a plain file in its place (denied for any user).
    fs::remove_all(library_);
    // The folder has to be gone first, since a stream cannot open a directory for writing. The
    // unnamed stream closes at the end of this statement, so the file is complete before the
    // click.
    std::ofstream(library_) << "not a folder";
    ModalCatcher alert;
    // Armed before the click, so the box is answered even if the click itself is what waits for
    // it.
    alert.arm();
    QTest::mouseClick(find<PressableButton>("loadPhotoButton"), Qt::LeftButton);
    QTRY_COMPARE(alert.title, QString("Access to Photo Library"));
    QCOMPARE(alert.text, QString("You previously denied this app's access to your photo library. Please reinstall it, "
                                 "restart your phone and launch the app again."));
    QCOMPARE(window().pages()->depth(), 1);
  }

  void theWindowWidthPicksTheLayoutLive() {
    window().resize(420, 800);
    // Retried, because the layout follows the window's resize event, which may arrive later than
    // the call. The shared screen values checked next follow the window's width as well, not the
    // monitor's.
    QTRY_COMPARE(home()->layoutKind(), LayoutKind::Phone);
    QCOMPARE(device::mainScreen().widthPoints, 420.0);
    QCOMPARE(device::mainScreen().idiom, device::Idiom::Phone);
    window().resize(768, 1024);
    QTRY_COMPARE(home()->layoutKind(), LayoutKind::Tablet);
    QCOMPARE(sharedDeviceTypeManager().GetDeviceType(), 4);
  }

  void aPhotoHandedOverOpensTheEditorOnIt() {
    if (!fs::exists(testMedia("IMG_20191224_234846.jpg"))) QSKIP("no test media (ORVANE_TEST_MEDIA)");
    // The expected date below is fixed text, so the time zone is fixed too. The variable is not
    // put back and stays set for the tests that follow in this process.
    qputenv("TZ", "UTC");
    signInLocally();
    auto library = photos::Library::open(library_);
    QVERIFY(library);
    // The photo is put in the library before it is handed over, so that the hand-off can find it
    // there; the spaced-name test covers a photo that is not.
    photos::importFiles(*library, {testMedia("IMG_20191224_234846.jpg")});
    // Closes the test's own library before the window works on the same folder.
    library.reset();
    window().handleArgument(QString::fromStdString(testMedia("IMG_20191224_234846.jpg").string()));
    auto* editor = qobject_cast<EditorPage*>(window().pages()->top());
    QVERIFY(editor);
    QVERIFY2(editor->opened(), qPrintable(editor->failureMessage()));
    // The name is kept without its extension.
    QCOMPARE(edit_->extensionFilename, std::optional<std::string>("IMG_20191224_234846"));
    QCOMPARE(edit_->createdDateString, std::string("2019:12:24 23:48:46"));
    QVERIFY(edit_->wasPHAssetFoundForExtension);
    QVERIFY(!state_->prepareEditorAfterSharing);  // the editor took up the look kept across the share

    QTest::keyClick(&window(), Qt::Key_Escape);
    QCOMPARE(window().pages()->depth(), 1);
    QVERIFY(!edit_->extensionFilename);
    QVERIFY(fs::is_empty(container_));  // closing the editor empties the container
  }

  void aVideoAndANameWithASpaceUseTheirRules() {
    if (!fs::exists(testMedia("motion.mov"))) QSKIP("no test media (ORVANE_TEST_MEDIA)");
    signInLocally();
    window().handleArgument(QString::fromStdString(testMedia("motion.mov").string()));
    auto* editor = qobject_cast<EditorPage*>(window().pages()->top());
    QVERIFY(editor);
    QVERIFY2(editor->opened(), qPrintable(editor->failureMessage()));
    // The edit manager keeps this as the text "yes", the pipeline state as a bool, so both are
    // checked. The date's form differs as well: a video has dashes, a T and a zone offset where
    // the photo has "2019:12:24 23:48:46".
    QCOMPARE(edit_->isVideo, std::string("yes"));
    QCOMPARE(edit_->createdDateString, std::string("2012-11-26T15:33:10-0800"));
    QVERIFY(state_->isVideo);
    QTest::keyClick(&window(), Qt::Key_Escape);

    const fs::path spaced = home_.path().toStdString() + "/my photo.jpg";
    // Overwrites, because the temporary home lasts for the whole run and may already hold the
    // copy.
    fs::copy_file(testMedia("IMG_20191224_234846.jpg"), spaced, fs::copy_options::overwrite_existing);
    window().handleArgument(QString::fromStdString(spaced.string()));
    // Asked for again: Escape closed the video's editor, so the earlier pointer must not be used.
    editor = qobject_cast<EditorPage*>(window().pages()->top());
    QVERIFY(editor);
    // Not in the library: the copy handed over is opened, and the container emptied once read.
    QVERIFY2(editor->opened(), qPrintable(editor->failureMessage()));
    // A name with a space is replaced by two apostrophes, a text of two characters and not an
    // empty one.
    QCOMPARE(edit_->extensionFilename, std::optional<std::string>("''"));
    QVERIFY(!edit_->wasPHAssetFoundForExtension);
    QVERIFY(fs::is_empty(container_));
    QTest::keyClick(&window(), Qt::Key_Escape);
  }

  void withoutIdentifierTheHandOffWaitsOnTheHomeScreen() {
    if (!fs::exists(testMedia("IMG_20191224_234846.jpg"))) QSKIP("no test media (ORVANE_TEST_MEDIA)");
    window().handleArgument(QString::fromStdString(testMedia("IMG_20191224_234846.jpg").string()));
    // Only the home page is on the stack, yet the name is already recorded, so the hand-off is
    // kept while nobody is signed in.
    QCOMPARE(window().pages()->depth(), 1);
    QVERIFY(home());
    QCOMPARE(edit_->extensionFilename, std::optional<std::string>("IMG_20191224_234846"));
    window().handleArgument("orvaneapp://?other=1");
    QVERIFY(!edit_->extensionFilename);  // a query without photosextension clears it
  }

  void pathInjectionIsRefused() {
    signInLocally();
    const fs::path outside = home_.path().toStdString() + "/secret.jpg";
    std::ofstream(outside) << "a file the hand-off must not reach";
    // %2F decodes to a slash. The first temporary name becomes "../../secret", which leads out of
    // the container and, with "jpg", names the file made above if the container lies two folders
    // below the home; the second URL has a proper name but a path in its extension. The remaining
    // fields are ordinary, so the refusal is due to these.
    for (const QString& url : {QString("orvaneapp://?photosextension=yes&filename=x&createdDate=&isVideo=no"
                                      "&fileExtension=jpg&tempFileName=..%2F..%2Fsecret"),
                              QString("orvaneapp://?photosextension=yes&filename=x&createdDate=&isVideo=no"
                                      "&fileExtension=jpg%2F..&tempFileName=0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6")}) {
      window().handleArgument(url);
      QCOMPARE(window().pages()->depth(), 1);
      // Refused as a whole: unlike a hand-off that waits for sign-in, this one leaves no name
      // behind.
      QVERIFY(!edit_->extensionFilename);
    }
    // Opening a hand-off empties the container, so the test also makes sure that nothing outside
    // it was deleted.
    QVERIFY(fs::exists(outside));
  }

  void aSecondStartHandsItsUrlToTheFirst() {
    signInLocally();
    // Has to come before the second process starts, so that there is a first instance to take the
    // URL.
    QVERIFY(shell_->becomeTheInstance());
    // No file is placed under this temporary name, so the test checks that an editor page appears
    // with the right name, not that a picture opened in it.
    const QString url = "orvaneapp://?photosextension=yes&filename=second&createdDate=&isVideo=no&fileExtension=jpg"
                        "&tempFileName=0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
    QProcess second;
    second.start(ORVANE_APP_PROGRAM, {url});
    // The second process only talks to this one: its answer needs this event loop.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
    QCOMPARE(second.exitCode(), 0);
    // The second process may exit before this one has dealt with the URL, so the editor is waited
    // for.
    QTRY_VERIFY(qobject_cast<EditorPage*>(window().pages()->top()) != nullptr);
    QCOMPARE(edit_->extensionFilename, std::optional<std::string>("second"));
    QTest::keyClick(&window(), Qt::Key_Escape);
  }

  void orvaneShareHandsARealPhotoToTheRunningApplication() {
    if (!fs::exists(testMedia("bug725582-testrotate.jpg"))) QSKIP("no test media (ORVANE_TEST_MEDIA)");
    signInLocally();
    QVERIFY(shell_->becomeTheInstance());
    QProcess share;
    // Gets the plain path of the photo, not a URL; the test only looks at what arrives in this
    // process.
    share.start(ORVANE_SHARE_PROGRAM, {QString::fromStdString(testMedia("bug725582-testrotate.jpg").string())});
    QTRY_VERIFY_WITH_TIMEOUT(share.state() == QProcess::NotRunning, 10000);
    QCOMPARE(share.exitCode(), 0);
    QTRY_VERIFY(qobject_cast<EditorPage*>(window().pages()->top()) != nullptr);
    QCOMPARE(edit_->createdDateString, std::string("2013:06:23 16:49:15"));
    QTest::keyClick(&window(), Qt::Key_Escape);
  }

  void theWindowRemembersItsPlaceAndGoesFullScreenWithF11() {
    window().resize(800, 600);
    window().close();  // saves the geometry in the settings store
    QVERIFY(store_->get("windowGeometry").has_value());
    AppServices services{*store_, *edit_, *state_, library_, container_, {}, {}, nullptr, {}, {}, {}};
    // A window without a ShellApplication, on the same store, plays the next start of the program.
    // Its size is compared before show(), so the window system has had no chance to change it.
    MainWindow again(services);
    again.restoreGeometryFromSettings();
    QCOMPARE(again.size(), QSize(800, 600));
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTest::keyClick(&again, Qt::Key_F11);
    // Going in and out of full screen may take effect only after the window system answers, hence
    // the retries.
    QTRY_VERIFY(again.isFullScreen());
    QTest::keyClick(&again, Qt::Key_F11);
    QTRY_VERIFY(!again.isFullScreen());
  }

  void f1AndTheQuestionMarkListTheKeysAndEscClosesTheList() {
    for (const Qt::Key key : {Qt::Key_F1, Qt::Key_Question}) {
      // Keyboard shortcuts reach only an active window, and the list closed in the first round may
      // have taken the activation.
      window().activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&window()));
      QTest::keyClick(&window(), key);
      auto* list = window().findChild<ShortcutsDialog*>("shortcutsDialog");
      QVERIFY(list && list->isVisible());
      // The editor's keys are there, each with what it does.
      for (const char* keys : {"Ctrl+E", "Ctrl+0", "Ctrl+1", "Alt+Up, Alt+Down", "F2", "Ctrl+Enter", "Menu key",
                               "Shift+Up, Shift+Down", "Delete or Backspace", "Ctrl+wheel"})
        QVERIFY2(list->listText().contains(QString("<b>%1</b>").arg(QString(keys).toHtmlEscaped())), keys);
      QTest::keyClick(list, Qt::Key_Escape);
      // The list must be deleted, not just hidden; otherwise findChild() in the second round could
      // find the old one and pass without a new list.
      QTRY_VERIFY(!window().findChild<ShortcutsDialog*>("shortcutsDialog"));
    }
  }

  void pagesAnimateForTheirDurationAndEndTheSame() {
    PageStack::setAnimationsEnabled(true);
    signInLocally();
    window().handleArgument("orvaneapp://?photosextension=yes&filename=a&createdDate=&isVideo=no&fileExtension=jpg"
                            "&tempFileName=0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6");
    // Checked without processing events first, while the transition that the hand-off began is
    // still running.
    QVERIFY(window().pages()->animating());
    QTRY_VERIFY_WITH_TIMEOUT(!window().pages()->animating(), 1000);
    QVERIFY(qobject_cast<EditorPage*>(window().pages()->top()));
    // The switch is static and outlives the window, so it is turned off again for the tests that
    // check pages at once.
    PageStack::setAnimationsEnabled(false);
  }
};

// Makes the main() that runs each private slot as a test. The moc file is included because the
// Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(ShellWidgetsTest)
#include "ShellWidgetsTest.moc"
