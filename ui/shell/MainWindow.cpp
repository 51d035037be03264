/*
 * Runs the window's navigation: named segues become pages on a stack whose root is the home
 * screen. Buttons, shortcuts, the picker and the hand-off code all arrive at performSegue, which
 * builds a page and passes it to presentPage. presentedSegues_ runs parallel to the stack without
 * its root, so its size must stay depth() - 1; code that presents or dismisses a page has to
 * change both. Files and URLs from outside go through handleArgument, which turns a file into a
 * hand-off URL first. Closing the window first asks the editors on the stack.
 */
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

#include "handoff/SharedContainer.h"
#include "platform/diag/Log.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/NotificationCenter.h"
#include "platform/photos/PhotoLibrary.h"
#include "share-extension/ShareHandOff.h"
#include "shell/DeviceTypeManager.h"
#include "shell/WindowLayout.h"
#include "ui/editor/EditorPage.h"
#include "ui/kit/PageStack.h"
#include "ui/shell/HomeScreenPage.h"
#include "ui/shell/ShortcutsDialog.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr const char* kGeometryKey = "windowGeometry";

}  // namespace

MainWindow::MainWindow(AppServices services, QWidget* parent)
    : QMainWindow(parent), s_(std::move(services)), pages_(new PageStack(this)) {
  setObjectName("mainWindow");
  setWindowTitle("Orvane");
  setMinimumSize(320, 480);
  setCentralWidget(pages_);
  QPalette palette;
  palette.setColor(QPalette::Window, qtColour(sharedThemeManager().GetBgColourMain()));
  palette.setColor(QPalette::WindowText, QColor("#2E3542"));
  palette.setColor(QPalette::Highlight, qtColour(sharedThemeManager().GetUIColourActive()));
  setPalette(palette);
  installShortcuts();
  // This emits homeScreenShown before a caller can have connected to the window, so the first page
  // has to be fetched with homeScreen().
  replaceRootWithHomeScreen();
}

// Null when the widget at index 0 is not a HomeScreenPage, hence the checks at the callers.
HomeScreenPage* MainWindow::homeScreen() const { return qobject_cast<HomeScreenPage*>(pages_->widget(0)); }

HomeScreenPage* MainWindow::makeHomeScreen() {
  HomeScreen::Hooks hooks;
  hooks.startSync = s_.startSync;
  // A copy, so that the access request does not depend on the window's own services.
  const auto root = s_.libraryRoot;
  hooks.requestPhotoAccess = [root](std::function<void(photos::AuthorizationStatus)> answer) {
    photos::Library::requestAuthorization(std::move(answer), root);
  };
  hooks.onMain = [](std::function<void()> block) { dispatch::main().async(std::move(block)); };
  auto* page = new HomeScreenPage(s_.store, hooks);
  connect(page, &HomeScreenPage::openPicker, this, [this] { performSegue("pickerScreenSegue"); });
  connect(page, &HomeScreenPage::accessDenied, this, &MainWindow::showAccessDenied);
  connect(page, &HomeScreenPage::settingsRequested, this, [this] { performSegue("settingsScreenSegue"); });
  connect(page, &HomeScreenPage::signInRequested, this, &MainWindow::showSignIn);
  return page;
}

void MainWindow::replaceRootWithHomeScreen() {
  presentedSegues_.clear();
  HomeScreenPage* page = makeHomeScreen();
  pages_->setRoot(page);
  emit homeScreenShown(page);
}

// Goes straight to the root without asking pages: neither the "busy" property nor the editor's own
// close handling is consulted. With settings over an editor, depth 3 takes two rounds and leaves
// the segue list empty. The loop relies on depth() dropping at once when there is no motion.
void MainWindow::dismissPresentedScreens() {
  while (pages_->depth() > 1) {
    pages_->dismissTop({Motion::None, 0});
    presentedSegues_.pop_back();
  }
}

void MainWindow::performSegue(const std::string& identifier) {
  QWidget* page = nullptr;
  if (identifier == "editorScreenSegue") {
    EditorServices editorServices{s_.store, s_.editManager, s_.pipelineState, sharedPresetManager(),
                                   s_.libraryRoot, s_.container, {}, {}, s_.editSync};
    // Exchanging empties pickerAsset_, so an asset chosen in the picker reaches one editor only
    // and a later hand-off opening does not inherit it.
    auto* editor = new EditorPage(std::move(editorServices), std::exchange(pickerAsset_, {}));
    connect(editor, &EditorPage::closeRequested, this, &MainWindow::closeEditor);
    connect(editor, &EditorPage::settingsRequested, this, [this] { performSegue("settingsScreenSegue"); });
    page = editor;
  } else if (identifier == "pickerScreenSegue") {
    // Returns before presentPage, since the file chooser adds no page and must leave no segue
    // behind.
    if (!s_.makePickerPage) return openFileChooser();
    page = s_.makePickerPage(*this);
  } else if (identifier == "settingsScreenSegue") {
    if (!s_.makeSettingsPage) {
      QMessageBox::information(this, "", "Settings are not part of this build of Orvane yet.");
      return;
    }
    page = s_.makeSettingsPage(*this);
  } else if (identifier == "unwindToAppHomeScreen") {
    dismissPresentedScreens();
    if (HomeScreenPage* home = homeScreen()) home->unwindToAppHomeScreen();
    return;
  }
  // An unknown identifier arrives here with a null page, which presentPage ignores.
  presentPage(identifier, page);
}

void MainWindow::presentPage(const std::string& segue, QWidget* page) {
  // Checked before the push; a segue recorded without its page would put the list out of step with
  // the stack.
  if (!page) return;
  presentedSegues_.push_back(segue);
  pages_->present(page, transitionsForSegue(segue).present);
  page->setFocus();
}

void MainWindow::dismissTop() {
  // The home screen at depth 1 cannot be dismissed, which also keeps back() below from reading an
  // empty list.
  if (pages_->depth() < 2 || pages_->top()->property("busy").toBool()) return;
  // The editor closes in two steps: its button handler runs first, and its closeRequested signal
  // then leads to closeEditor, which pops the page and the segue. Popping here as well would
  // remove two entries for one page.
  if (presentedSegues_.back() == "editorScreenSegue")
    if (auto* editor = qobject_cast<EditorPage*>(pages_->top())) return editor->closeButtonClick();
  // Looked up before the pop, because back() would afterwards name the page underneath or nothing
  // at all.
  const auto transition = transitionsForSegue(presentedSegues_.back()).dismiss;
  presentedSegues_.pop_back();
  pages_->dismissTop(transition);
}

// Expects the editor to be the top page, as it removes the last segue and the top of the stack
// unconditionally.
void MainWindow::closeEditor() {
  // The editor has ended its session (and the hand-off, when it was closed by the user).
  const auto transition = transitionsForSegue("editorScreenSegue").dismiss;
  presentedSegues_.pop_back();
  pages_->dismissTop(transition);
}

// Without the picker screen, Ctrl+O and the load-photo button choose a file, which then
// takes the way of "Open with".
void MainWindow::openFileChooser() {
  const QString file = QFileDialog::getOpenFileName(
      this, "Open a photo or video", QString(),
      "Photos and videos (*.jpg *.jpeg *.png *.heic *.heif *.tif *.tiff *.dng *.cr2 *.cr3 *.nef *.arw *.mov *.mp4 *.m4v);;"
      "All files (*)");
  // A cancelled dialog gives an empty name, which handleArgument would take as a request to bring
  // the window forward.
  if (!file.isEmpty()) handleArgument(file);
}

void MainWindow::handleArgument(const QString& argument) {
  if (argument.isEmpty()) {
    showNormal();
    raise();
    activateWindow();
    return;
  }
  std::string url = argument.toStdString();
  if (!argument.startsWith("orvaneapp:", Qt::CaseInsensitive)) {
    std::string error;
    // Relative names are resolved against this process's working directory.
    const std::string path = QFileInfo(argument).absoluteFilePath().toStdString();
    const auto shared = shareFile(path, s_.container, &error, [](const std::string& line) { diag::log(line); });
    if (!shared) {
      QMessageBox::warning(this, "", QString::fromStdString(error));
      return;
    }
    url = shared->url;
  }
  // The window passes itself as the navigator, so the receiver drives the screens through the
  // HandOffNavigator methods.
  handleHandOffURL(url, {s_.editManager, s_.pipelineState, s_.store, *this});
  raise();
  activateWindow();
}

void MainWindow::showAccessDenied() {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(kAccessDeniedAlert.title),
                  QString::fromStdString(kAccessDeniedAlert.message), QMessageBox::NoButton, this);
  box.setObjectName("accessDeniedAlert");
  box.addButton(QString::fromStdString(kAccessDeniedAlert.button), QMessageBox::AcceptRole);
  box.exec();
}

void MainWindow::showSignIn() {
  if (!s_.runSignIn) return;
  if (s_.runSignIn(this))
    if (HomeScreenPage* home = homeScreen()) home->didSignIn();
}

void MainWindow::showShortcuts() {
  // One list at a time; it stays open beside the window's work, and Esc closes it.
  if (auto* open = findChild<ShortcutsDialog*>("shortcutsDialog")) return open->raise(), open->activateWindow();
  auto* dialog = new ShortcutsDialog(this);
  dialog->open();
}

void MainWindow::installShortcuts() {
  const auto add = [this](const QKeySequence& keys, auto slot) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, slot);
  };
  add(QKeySequence(Qt::Key_Escape), [this] { dismissTop(); });
  add(QKeySequence::Open, [this] {
    // Opening a photo and the settings by key work from the home screen alone; with a page
    // presented over it the keys do nothing.
    if (pages_->depth() == 1)
      if (HomeScreenPage* home = homeScreen()) home->loadPhoto();
  });
  add(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] {
    if (pages_->depth() == 1) performSegue("settingsScreenSegue");
  });
  add(QKeySequence(Qt::CTRL | Qt::Key_Q), [] { QApplication::quit(); });
  add(QKeySequence(Qt::Key_F1), [this] { showShortcuts(); });
  add(QKeySequence(Qt::Key_Question), [this] { showShortcuts(); });
  add(QKeySequence(Qt::Key_F11), [this] { toggleFullScreen(); });
}

void MainWindow::openEditorForAsset(const photos::Asset& asset) {
  // Must be set before the segue, which consumes it while building the editor.
  pickerAsset_ = asset;
  performSegue("editorScreenSegue");
}

void MainWindow::toggleFullScreen() { isFullScreen() ? showNormal() : showFullScreen(); }

void MainWindow::restoreGeometryFromSettings() {
  const auto saved = s_.store.get(kGeometryKey);
  // Data that is not valid base64 geometry makes restoreGeometry return false, and the default
  // placement follows as on a first start.
  if (saved && restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved)))) return;
  // The first time: a tablet-sized window centred on the screen.
  resize(1024, 720);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    // Caps each side at 90% of the free area: with 1366x728 available the limit is 1229x655, so
    // the window becomes 1024x655.
    resize(size().boundedTo(available.size() * 0.9));
    // Subtracting the window's own centre gives its top-left corner: on 1920x1080 at the origin,
    // (959,539) - (511,359) = (448,180).
    move(available.center() - rect().center());
  }
}

void MainWindow::saveGeometryToSettings() { s_.store.set(kGeometryKey, saveGeometry().toBase64().toStdString()); }

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The new size is set before the device type is asked for, so the answer is not based on the
  // previous one.
  device::setMainScreen(screenForWindow(width(), height(), devicePixelRatioF()));
  sharedDeviceTypeManager().GetDeviceType();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // An editor that is exporting asks first; on yes it closes the window again once its
  // export has stopped.
  for (int i = 0; i < pages_->count(); ++i)
    if (auto* editor = qobject_cast<EditorPage*>(pages_->widget(i)))
      if (!editor->mayQuit([self = QPointer<MainWindow>(this)] {
            if (self) self->close();
          })) {
        event->ignore();
        return;
      }
  // Reached once no editor objects, so a refused close stores nothing.
  saveGeometryToSettings();
  QMainWindow::closeEvent(event);
}

}  // namespace orvane::ui
