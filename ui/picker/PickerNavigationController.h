#pragma once
// The picker's page: a navigation bar over a stack of grids, the album grid at its root
// and the asset grid of a chosen album pushed over it. It receives the chosen asset and
// hands it to the editor, and it brings files into the library: "Import…" in the bar,
// or files and folders dropped on it, with progress below the grid and a summary after.
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "picker/ImportSummary.h"
#include "platform/photos/ImageManager.h"
#include "ui/picker/ImagePickerDelegate.h"

class QLabel;

class QProgressBar;
class QPushButton;
class QToolButton;

namespace orvane::ui {

class PageStack;
class PickerCollectionViewController;
class PickerMasterViewController;

class PickerNavigationController : public QWidget, public ImagePickerDelegate {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void(const photos::Asset&)> handOver;  // "pickerToEditor"
    std::function<void()> close;                         // the close button
  };

  PickerNavigationController(std::shared_ptr<photos::Library> library, Hooks hooks, QWidget* parent = nullptr);
  ~PickerNavigationController() override;

  PickerMasterViewController* pickerMasterViewController() const { return pickerMasterViewController_; }
  // The asset grid on top, or nothing while the albums show.
  PickerCollectionViewController* collectionViewController() const;
  QString title() const;
  const std::optional<photos::Asset>& assetForDestination() const { return assetForDestination_; }

  void showAlbum(const photos::AssetCollection& album);
  void popToAlbums();
  void closePicker();

  // Imports off the interface thread; new assets show up in the grids as they arrive.
  void importPaths(const std::vector<std::filesystem::path>& paths);
  bool importing() const { return importThread_.joinable() && !importDone_; }
  const std::optional<ImportSummary>& lastImportSummary() const { return lastImport_; }
  QMessageBox* importSummaryBox() const { return summaryBox_; }

  void assetReceived(const photos::Asset& asset) override;

 signals:
  void importFinished();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void updateBar();
  void chooseImport();
  void importProgress(std::size_t done, std::size_t total);
  void importEnded(const photos::ImportReport& report);

  std::shared_ptr<photos::Library> library_;
  std::shared_ptr<photos::CachingImageManager> imageManager_;
  Hooks hooks_;
  std::optional<photos::Asset> assetForDestination_;
  QToolButton* leftButton_;
  QLabel* title_;
  QPushButton* importButton_;
  QWidget* importRow_;
  QProgressBar* importProgress_;
  QLabel* importText_;
  QPointer<QMessageBox> summaryBox_;
  PageStack* stack_;
  PickerMasterViewController* pickerMasterViewController_;
  std::optional<ImportSummary> lastImport_;
  bool importDone_ = true;
  std::thread importThread_;
};

// The picker's page for a library folder, or nothing (and `error`) when the library
// cannot be opened.
PickerNavigationController* makePickerNavigationController(const std::filesystem::path& libraryRoot,
                                                           PickerNavigationController::Hooks hooks,
                                                           std::string* error);

}  // namespace orvane::ui
