#pragma once
// The album grid: the user library, favourites and videos, then the user albums by
// title, each cell with its cover (the album's last asset) from a PickerCache that
// lives as long as the grid. The albums fill in just after the grid first shows, so
// opening the picker never waits for covers. A library change drops the covers it made
// stale and redraws what it touched.
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>

#include "picker/AlbumList.h"
#include "picker/ChangeForwarder.h"
#include "picker/PickerCache.h"
#include "picker/VisibleWork.h"
#include "platform/photos/ImageManager.h"
#include "ui/picker/PickerGridView.h"
#include "ui/picker/PickerMasterViewCell.h"

namespace orvane::ui {

class PickerMasterViewController : public PickerGridView,
                                   public ImagePickerCellDelegate,
                                   public ImagePickerDelegate {
  Q_OBJECT
 public:
  PickerMasterViewController(std::shared_ptr<photos::Library> library,
                             std::shared_ptr<photos::CachingImageManager> imageManager,
                             ImagePickerDelegate* delegate, QWidget* parent = nullptr);
  ~PickerMasterViewController() override;

  const AlbumList& albums() const { return albums_; }
  const PickerCache<QImage>& cache() const { return cache_; }
  const VisibleWork& work() const { return *work_; }
  PickerMasterViewCell cell(std::size_t item);
  // Called with the album the user chose; the navigation pushes its grid.
  std::function<void(const photos::AssetCollection&)> onAlbumChosen;

  void cellWasTapped(std::size_t item) override;
  void assetReceived(const photos::Asset& asset) override;  // forwards to the delegate

 signals:
  void albumsChanged();

 protected:
  std::size_t itemCount() const override { return albums_.count(); }
  GridFlow makeFlow(Resolution screen, double viewWidth) override;
  void paintCell(QPainter& painter, const QRect& rect, std::size_t item) override;
  void visibleItemsChanged(std::size_t first, std::size_t last) override;
  void showEvent(QShowEvent* event) override;

 private:
  void deliverCover(PickerCache<QImage>::Key key, const QImage& image, bool failed);
  void applyChange(const AlbumList::Update& update);
  double fadeAlpha(qint64 since) const;

  std::shared_ptr<photos::Library> library_;
  std::shared_ptr<photos::CachingImageManager> imageManager_;
  AlbumList albums_;
  ImagePickerDelegate* delegate_;
  PickerCache<QImage> cache_;
  QHash<PickerCache<QImage>::Key, QImage> stale_;  // shown until the new cover arrives
  QHash<PickerCache<QImage>::Key, qint64> coverShownAt_;
  bool cellsAnimated_ = false;
  qint64 titlesShownAt_ = 0;
  double coverSide_ = 0;
  QElapsedTimer clock_;
  QTimer fading_;
  std::shared_ptr<ChangeForwarder> changes_;
  std::unique_ptr<VisibleWork> work_;  // last: its threads end first
};

}  // namespace orvane::ui
