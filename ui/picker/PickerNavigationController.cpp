/*
 * Joins the album grid, the asset grid of one album and the import into one page. The stack's top
 * page is the record of where the user is: collectionViewController reads it, and the title, the
 * left button and Esc all follow from that. A chosen asset comes back through assetReceived and
 * leaves by the handOver hook. An import runs on importThread_, which touches no widget itself but
 * posts importProgress and importEnded to the interface thread. importDone_ and the thread's
 * joinable state together tell whether one is running.
 */
#include "ui/picker/PickerNavigationController.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "picker/PickerSettings.h"
#include "platform/photos/Importer.h"
#include "shell/Transitions.h"
#include "ui/kit/PageStack.h"
#include "ui/picker/PickerArtwork.h"
#include "ui/picker/PickerCollectionViewController.h"
#include "ui/picker/PickerMasterViewController.h"

namespace orvane::ui {
namespace {

// The picker keeps its own thumbnails in memory within this; the files behind them stay
// on disk in the library.
constexpr std::size_t kImageManagerBudget = 32u << 20;
constexpr double kPushSeconds = 0.3;
// How often the picker looks for changes that other parts of Orvane (the editor, the
// command line) committed to the library through their own connection.
constexpr int kOutsideChangesMs = 1000;

// Shared by the navigation bar and the import row so that they match. QColor::name() gives
// #RRGGBB, so an alpha in the setting would not reach the style sheet.
QString barStyle() {
  const QColor bg = pickerColour(PickerSettings::kBackgroundColour);
  return QString("background: %1; color: #CCCCCC;").arg(bg.name());
}

}  // namespace

// On failure the result is null and the reason is left to Library::open to put in error. On
// success the page has no parent yet, so the caller takes ownership of it.
PickerNavigationController* makePickerNavigationController(const std::filesystem::path& libraryRoot,
                                                           PickerNavigationController::Hooks hooks,
                                                           std::string* error) {
  auto library = photos::Library::open(libraryRoot, error);
  if (!library) return nullptr;
  return new PickerNavigationController(std::move(library), std::move(hooks));
}

// Members are built in the order the header declares them. importRow_ has to stay ahead of
// importProgress_ and importText_, which take it as their parent.
PickerNavigationController::PickerNavigationController(std::shared_ptr<photos::Library> library, Hooks hooks,
                                                       QWidget* parent)
    : QWidget(parent),
      library_(library),
      imageManager_(std::make_shared<photos::CachingImageManager>(library, kImageManagerBudget)),
      hooks_(std::move(hooks)),
      leftButton_(new QToolButton(this)),
      title_(new QLabel(this)),
      importButton_(new QPushButton("Import…", this)),
      importRow_(new QWidget(this)),
      importProgress_(new QProgressBar(importRow_)),
      importText_(new QLabel(importRow_)),
      stack_(new PageStack(this)) {
  setObjectName("pickerPage");
  setAcceptDrops(true);
  // A child widget does not paint its palette's Window colour by itself; without this the
  // background set below would not show.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, pickerColour(PickerSettings::kBackgroundColour));
  setPalette(palette);

  auto* bar = new QWidget(this);
  bar->setObjectName("pickerNavigationBar");
  bar->setFixedHeight(44);
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(barStyle());
  leftButton_->setObjectName("pickerLeftButton");
  leftButton_->setAutoRaise(true);
  leftButton_->setIconSize(QSize(24, 24));
  leftButton_->setStyleSheet("QToolButton { border: none; padding: 6px; }");
  title_->setObjectName("pickerTitle");
  title_->setAlignment(Qt::AlignCenter);
  title_->setFont(pickerFont(PickerSettings::kNavigationTitleFont));
  title_->setStyleSheet(QString("color: %1;").arg(pickerColour(PickerSettings::kLightGrey).name()));
  importButton_->setObjectName("pickerImportButton");
  importButton_->setAccessibleName("Import photos and videos into the library");
  importButton_->setFont(pickerFont(PickerSettings::kBackButtonFont));
  importButton_->setStyleSheet("QPushButton { color: white; border: 1px solid #777; border-radius: 5px; padding: 4px 12px;"
                               " background: transparent; } QPushButton:pressed { color: rgba(255,255,255,128); }");
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(6, 0, 10, 0);
  barLayout->addWidget(leftButton_);
  barLayout->addWidget(title_, 1);
  barLayout->addWidget(importButton_);

  importRow_->setObjectName("pickerImportRow");
  importRow_->setStyleSheet(barStyle());
  importText_->setStyleSheet("color: #CCCCCC;");
  auto* importLayout = new QHBoxLayout(importRow_);
  importLayout->setContentsMargins(12, 6, 12, 6);
  importLayout->addWidget(importText_);
  importLayout->addWidget(importProgress_, 1);
  importRow_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(stack_, 1);
  layout->addWidget(importRow_);

  // The album grid gets this page as its delegate, so an asset passed to the grid's assetReceived
  // arrives in assetReceived here.
  pickerMasterViewController_ = new PickerMasterViewController(library_, imageManager_, this);
  pickerMasterViewController_->onAlbumChosen = [this](const photos::AssetCollection& album) { showAlbum(album); };
  stack_->setRoot(pickerMasterViewController_);
  // Focus given to the page goes to the grid on show. showAlbum and popToAlbums move the proxy
  // along with the stack.
  setFocusProxy(pickerMasterViewController_);

  connect(leftButton_, &QToolButton::clicked, this, [this] {
    // The button's role is decided at the click and not stored: back while an album is open, close
    // otherwise. updateBar picks the icon by the same test.
    if (collectionViewController()) popToAlbums();
    else closePicker();
  });
  connect(importButton_, &QPushButton::clicked, this, &PickerNavigationController::chooseImport);
  auto* outside = new QTimer(this);
  connect(outside, &QTimer::timeout, this, [this] { library_->checkForOutsideChanges(); });
  outside->start(kOutsideChangesMs);
  // Comes after setRoot, because the title and icon depend on the stack's top page.
  updateBar();
}

// Waits for a running import to finish, however long that takes. Destroying a std::thread that is
// still joinable would end the program, and the worker also posts to this object.
PickerNavigationController::~PickerNavigationController() {
  // The import holds the library; it ends before the picker does.
  if (importThread_.joinable()) importThread_.join();
}

PickerCollectionViewController* PickerNavigationController::collectionViewController() const {
  // Gives null when the top page is of another class, which is how the rest of the page tells the
  // album grid from an open album.
  return qobject_cast<PickerCollectionViewController*>(stack_->top());
}

QString PickerNavigationController::title() const { return title_->text(); }

void PickerNavigationController::updateBar() {
  const bool album = collectionViewController() != nullptr;
  title_->setText(album ? collectionViewController()->title() : QString("Albums"));
  leftButton_->setIcon(QIcon(pickerArtwork(album ? "pickerBackIcon" : "pickerCloseIcon", QSize(24, 24),
                                           devicePixelRatioF())));
  leftButton_->setAccessibleName(album ? "Back to the albums" : "Close the picker");
}

void PickerNavigationController::showAlbum(const photos::AssetCollection& album) {
  // The new grid is handed the album grid, whose assetReceived forwards to this page; a choice
  // made inside an album thus takes the same way out.
  auto* grid = new PickerCollectionViewController(library_, imageManager_, album, pickerMasterViewController_);
  stack_->present(grid, {Motion::SlideInFromRight, kPushSeconds});
  setFocusProxy(grid);
  grid->setFocus();
  // Called after the stack has changed, since it reads the new top page for the title and icon.
  updateBar();
}

void PickerNavigationController::popToAlbums() {
  // With the albums on top there is nothing to pop, and the root has to stay on the stack.
  if (!collectionViewController()) return;
  stack_->dismissTop({Motion::SlideOutToRight, kPushSeconds});
  setFocusProxy(pickerMasterViewController_);
  pickerMasterViewController_->setFocus();
  updateBar();
}

void PickerNavigationController::closePicker() {
  if (hooks_.close) hooks_.close();
}

void PickerNavigationController::assetReceived(const photos::Asset& asset) {
  // Stored before the hook runs, so assetForDestination() already gives this asset to code called
  // from it.
  assetForDestination_ = asset;
  if (hooks_.handOver) hooks_.handOver(asset);
}

void PickerNavigationController::chooseImport() {
  QMenu menu(this);
  QAction* files = menu.addAction("Files…");
  QAction* folder = menu.addAction("Folder…");
  // The menu opens at the button's lower left corner: for a button 30 high, at (0, 30) in its
  // coordinates. exec returns null when the menu is dismissed; then neither branch runs and paths
  // stays empty, as it does after a cancelled dialog.
  const QAction* chosen = menu.exec(importButton_->mapToGlobal(QPoint(0, importButton_->height())));
  std::vector<std::filesystem::path> paths;
  if (chosen == files) {
    const QStringList names = QFileDialog::getOpenFileNames(
        this, "Import photos and videos", QString(),
        "Photos and videos (*.jpg *.jpeg *.png *.heic *.heif *.tif *.tiff *.dng *.cr2 *.cr3 *.nef *.arw *.raf *.orf"
        " *.rw2 *.mov *.mp4 *.m4v);;All files (*)");
    for (const QString& name : names) paths.emplace_back(name.toStdString());
  } else if (chosen == folder) {
    const QString dir = QFileDialog::getExistingDirectory(this, "Import a folder of photos and videos");
    if (!dir.isEmpty()) paths.emplace_back(dir.toStdString());
  }
  if (!paths.empty()) importPaths(paths);
}

void PickerNavigationController::importPaths(const std::vector<std::filesystem::path>& paths) {
  // One import at a time: paths given while another runs are dropped, not queued.
  if (paths.empty() || importing()) return;
  // Assigning to a std::thread that is still joinable ends the program, so a finished one is
  // joined before the new one takes its place.
  if (importThread_.joinable()) importThread_.join();
  importDone_ = false;
  importButton_->setEnabled(false);
  // A range of 0 to 0 makes the bar show a busy state until the first progress report brings a
  // total.
  importProgress_->setRange(0, 0);
  importText_->setText("Importing…");
  importRow_->show();
  // The importer commits in batches, and every batch reaches the grids as a library
  // change, so new photos appear while the rest are still read.
  importThread_ = std::thread([this, paths, library = library_] {
    const auto report = photos::importFiles(*library, paths, [this](std::size_t done, std::size_t total) {
      QMetaObject::invokeMethod(this, [this, done, total] { importProgress(done, total); }, Qt::QueuedConnection);
    });
    // Calls queued to one object run in the order they were posted, so the end is handled after
    // the progress reports already sent. The report is copied into the call because the thread's
    // own ends with it.
    QMetaObject::invokeMethod(this, [this, report] { importEnded(report); }, Qt::QueuedConnection);
  });
}

void PickerNavigationController::importProgress(std::size_t done, std::size_t total) {
  // Setting the total turns the busy bar into a measured one: 3 of 12 files fill a quarter. A
  // total of 0 leaves it busy.
  importProgress_->setRange(0, int(total));
  importProgress_->setValue(int(done));
  importText_->setText(QString::fromStdString(importProgressText(done, total)));
}

void PickerNavigationController::importEnded(const photos::ImportReport& report) {
  importDone_ = true;
  // Posting this call was the worker's last step, so the join has next to nothing to wait for. It
  // also makes the thread unjoinable, ready for the next import.
  importThread_.join();
  importRow_->hide();
  importButton_->setEnabled(true);
  lastImport_ = summarizeImport(report);
  // summaryBox_ is a QPointer and turns null when a closed box deletes itself, so this removes
  // just a summary still left from the import before.
  if (summaryBox_) summaryBox_->deleteLater();
  auto* box = new QMessageBox(QMessageBox::NoIcon, "", QString::fromStdString(lastImport_->headline), QMessageBox::Ok, this);
  box->setObjectName("importSummary");
  box->setAttribute(Qt::WA_DeleteOnClose);
  const std::string details = lastImport_->details();
  if (!details.empty()) {
    box->setInformativeText(QString::fromStdString(details).trimmed());
  }
  summaryBox_ = box;
  // open() does not block, unlike exec(), so importFinished is emitted while the summary is still
  // on screen.
  box->open();
  emit importFinished();
}

bool PickerNavigationController::event(QEvent* event) {
  // Inside an album, Esc goes back to the albums instead of closing the picker.
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      collectionViewController()) {
    // Accepting the override makes Qt deliver Esc as an ordinary key press instead of firing a
    // shortcut; keyPressEvent then does the going back. Both tests must agree, or Esc would be
    // taken and do nothing.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void PickerNavigationController::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && collectionViewController()) return popToAlbums();
  // With the albums on top, the base class ignores Esc, which lets the parent widget handle it.
  QWidget::keyPressEvent(event);
}

void PickerNavigationController::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends no drop unless the enter event was accepted. One local file is enough: a web link
  // dragged along with one photo is accepted here, and dropEvent then keeps just the photo.
  if (!event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) return event->acceptProposedAction();
}

void PickerNavigationController::dropEvent(QDropEvent* event) {
  std::vector<std::filesystem::path> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
  if (paths.empty()) return;
  event->acceptProposedAction();
  importPaths(paths);
}

}  // namespace orvane::ui
