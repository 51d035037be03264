#pragma once
// The asset grid of one album: its photos and videos in the album's order, each cell
// with its thumbnail, favourite and RAW badges and a video's duration. Thumbnails are
// asked for only for the cells in view (and a row either side), dropped from the queue
// when they scroll away, and kept in a memory-bounded cache; painting never waits.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QSet>
#include <memory>

#include "picker/AssetList.h"
#include "picker/ChangeForwarder.h"
#include "picker/VisibleWork.h"
#include "platform/photos/ImageManager.h"
#include "ui/picker/PickerCollectionViewCell.h"
#include "ui/picker/PickerGridView.h"

namespace orvane::ui {

class SpinnerClockView;

class PickerCollectionViewController : public PickerGridView, public ImagePickerCellDelegate {
  Q_OBJECT
 public:
  PickerCollectionViewController(std::shared_ptr<photos::Library> library,
                                 std::shared_ptr<photos::CachingImageManager> imageManager,
                                 photos::AssetCollection album, ImagePickerDelegate* delegate,
                                 QWidget* parent = nullptr);
  ~PickerCollectionViewController() override;

  const AssetList& fetchResult() const { return list_; }
  QString title() const { return QString::fromStdString(list_.assetCollection().localizedTitle); }
  SpinnerClockView* spinnerClockView() const { return spinnerClockView_; }
  // What the cell of `item` shows now.
  PickerCollectionViewCell cell(std::size_t item);
  // Bytes of thumbnails held for drawing, and the most they may take.
  qsizetype thumbnailBytes() const { return thumbnails_.totalCost(); }
  qsizetype thumbnailBudget() const { return thumbnails_.maxCost(); }
  const VisibleWork& work() const { return *work_; }
  std::string currentAssetIdentifier() const;

  void cellWasTapped(std::size_t item) override;

 protected:
  std::size_t itemCount() const override { return list_.count(); }
  GridFlow makeFlow(Resolution screen, double viewWidth) override;
  void paintCell(QPainter& painter, const QRect& rect, std::size_t item) override;
  void visibleItemsChanged(std::size_t first, std::size_t last) override;

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString thumbnailKey(const photos::Asset& asset) const;
  void deliver(const QString& key, const std::string& assetIdentifier, const QImage& image, bool raw);
  void applyChange(const AssetList::Update& update);

  std::shared_ptr<photos::Library> library_;
  std::shared_ptr<photos::CachingImageManager> imageManager_;
  AssetList list_;
  ImagePickerDelegate* delegate_;
  bool scrollToLastItemIsNeeded_ = true;
  int thumbnailSize_ = 0;  // pixels, both ways
  SpinnerClockView* spinnerClockView_;
  QCache<QString, QImage> thumbnails_;
  QSet<QString> failed_;
  QHash<QString, bool> raw_;  // by local identifier, once listed
  std::shared_ptr<ChangeForwarder> changes_;
  // Last, so it goes first: its threads end before the rest of the grid does.
  std::unique_ptr<VisibleWork> work_;
};

}  // namespace orvane::ui
