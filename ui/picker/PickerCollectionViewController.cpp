/*
 * Shows one album's assets as a grid and keeps their thumbnails loaded. When the range in view
 * changes, visibleItemsChanged hands the missing thumbnails to work_ as jobs; a job fetches the
 * picture and posts it to deliver, which caches it and repaints the cells that show the asset.
 * Library changes take a similar route, prepared in the observer and installed by applyChange on
 * the interface thread. A tap first fades in the spinner, and the asset goes to the delegate when
 * that is done.
 */
#include "ui/picker/PickerCollectionViewController.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "picker/AssetCellText.h"
#include "picker/PickerSettings.h"
#include "ui/picker/PickerArtwork.h"
#include "ui/picker/SpinnerClockView.h"

namespace orvane::ui {
namespace {

// The thumbnails kept for drawing: a few screens of them, never less than this.
constexpr qsizetype kMinimumThumbnailBudget = 24 << 20;
constexpr qsizetype kScreensKept = 4;

}  // namespace

PickerCollectionViewController::PickerCollectionViewController(
    std::shared_ptr<photos::Library> library, std::shared_ptr<photos::CachingImageManager> imageManager,
    photos::AssetCollection album, ImagePickerDelegate* delegate, QWidget* parent)
    : PickerGridView(parent),
      library_(library),
      imageManager_(std::move(imageManager)),
      list_(library, std::move(album)),
      delegate_(delegate),
      spinnerClockView_(new SpinnerClockView(this)),
      thumbnails_(kMinimumThumbnailBudget),
      work_(std::make_unique<VisibleWork>()) {
  setObjectName("pickerCollectionView");
  setAccessibleName(title());
  setCellDelegate(this);
  spinnerClockView_->setGeometry(rect());
  spinnerClockView_->hideNow();
  changes_ = std::make_shared<ChangeForwarder>([this](const photos::ChangeInstance& change) {
    // Worked out here, off the interface thread; installed there.
    if (auto update = list_.prepareChange(change))
      QMetaObject::invokeMethod(this, [this, update = std::move(*update)] { applyChange(update); },
                                Qt::QueuedConnection);
  });
  library_->registerChangeObserver(changes_);
}

PickerCollectionViewController::~PickerCollectionViewController() {
  // Change notices are cut off and the jobs ended here in the body, while list_ and the other
  // members their callbacks use still exist.
  library_->unregisterChangeObserver(changes_.get());
  changes_->detach();
  work_.reset();
}

GridFlow PickerCollectionViewController::makeFlow(Resolution screen, double viewWidth) {
  const CollectionGrid grid(screen);
  // Thumbnails are made for the cell's size in device pixels.
  thumbnailSize_ = int(std::lround(grid.cellSize.width * devicePixelRatioF()));
  return GridFlow::of(grid, viewWidth);
}

// Revision and pixel size are part of the key, so an edited photo or a resized cell misses the
// cache and is fetched again, even if the old key is in failed_.
QString PickerCollectionViewController::thumbnailKey(const photos::Asset& asset) const {
  return QString("%1#%2#%3").arg(QString::fromStdString(asset.localIdentifier)).arg(asset.revision).arg(thumbnailSize_);
}

std::string PickerCollectionViewController::currentAssetIdentifier() const {
  return currentItem() < list_.count() ? list_.asset(currentItem()).localIdentifier : std::string();
}

// The thumbnail pointer belongs to thumbnails_, which may delete the image at a later insert or
// budget change, so use the returned cell at once and do not keep it.
PickerCollectionViewCell PickerCollectionViewController::cell(std::size_t item) {
  const photos::Asset& asset = list_.asset(item);
  PickerCollectionViewCell cell;
  cell.assetIdentifier = asset.localIdentifier;
  cell.thumbnailImage = thumbnails_.object(thumbnailKey(asset));
  cell.favoriteBadge = asset.favorite;
  cell.rawBadge = raw_.value(QString::fromStdString(asset.localIdentifier), false);
  if (asset.mediaType == photos::MediaType::Video) cell.durationLabel = QString::fromStdString(durationText(asset.duration));
  return cell;
}

void PickerCollectionViewController::paintCell(QPainter& painter, const QRect& rect, std::size_t item) {
  cell(item).draw(painter, rect);
}

void PickerCollectionViewController::visibleItemsChanged(std::size_t first, std::size_t last) {
  // Room for a few screens of the current size.
  const qsizetype perCell = qsizetype(thumbnailSize_) * thumbnailSize_ * 4;
  // At 225 pixels a side a thumbnail counts 202,500 bytes; with 40 items in view four screens make
  // 32,400,000, which is above the minimum of 25,165,824.
  thumbnails_.setMaxCost(std::max(kMinimumThumbnailBudget, kScreensKept * qsizetype(last - first) * perCell));
  // The cells in view, then a row above and below, so that a slow scroll finds them ready.
  const std::size_t columns = std::size_t(flow().columns());
  // With 5 columns and items 10 to 29 in view, the order becomes 10 to 29, 5 to 9, then 30 to 34.
  // The indexes are unsigned, so the comparison keeps the subtraction from wrapping near the top.
  const std::size_t from = first > columns ? first - columns : 0;
  const std::size_t to = std::min(list_.count(), last + columns);
  std::vector<std::size_t> order;
  for (std::size_t i = first; i < last; ++i) order.push_back(i);
  for (std::size_t i = from; i < first; ++i) order.push_back(i);
  for (std::size_t i = last; i < to; ++i) order.push_back(i);

  std::vector<VisibleWork::Job> jobs;
  const qreal ratio = devicePixelRatioF();
  const int side = thumbnailSize_;
  for (const std::size_t i : order) {
    const photos::Asset& asset = list_.asset(i);
    const QString key = thumbnailKey(asset);
    // Without the failed_ test, a picture that cannot be had would be asked for again at each
    // change of the range.
    if (thumbnails_.contains(key) || failed_.contains(key)) continue;
    // The job holds its own copies of the asset and the shared pointers, because list_ can change
    // on the interface thread while it runs.
    jobs.push_back({key.toStdString(), [this, asset, key, side, ratio, library = library_, manager = imageManager_] {
      photos::ImageRequestOptions options;
      // The callback writes to the local bitmap by reference, so the request has to finish before
      // requestImage returns.
      options.synchronous = true;
      options.networkAccessAllowed = true;
      std::optional<img::Bitmap> bitmap;
      manager->requestImage(asset, side, side, photos::ContentMode::AspectFit, options,
                            [&](std::optional<img::Bitmap> delivered) { bitmap = std::move(delivered); });
      QImage image = bitmap ? imageFromBitmap(*bitmap) : QImage();
      image.setDevicePixelRatio(ratio);
      const bool raw = hasRawResource(library->resources(asset));
      // The cache and the widgets belong to the interface thread, so the result is queued to it;
      // Qt drops the call if the grid is destroyed first.
      QMetaObject::invokeMethod(
          this, [this, key, id = asset.localIdentifier, image, raw] { deliver(key, id, image, raw); },
          Qt::QueuedConnection);
    }});
  }
  work_->want(std::move(jobs));
}

void PickerCollectionViewController::deliver(const QString& key, const std::string& assetIdentifier,
                                             const QImage& image, bool raw) {
  // Stored even when the picture failed, so the RAW badge does not depend on the thumbnail.
  raw_.insert(QString::fromStdString(assetIdentifier), raw);
  if (image.isNull()) failed_.insert(key);  // the cell keeps what it had
  else thumbnails_.insert(key, new QImage(image), image.sizeInBytes());
  // Shown only when a cell in view still shows that asset.
  const auto [first, last] = visibleItems();
  for (std::size_t i = first; i < last; ++i)
    if (list_.asset(i).localIdentifier == assetIdentifier) viewport()->update(itemRect(i));
}

void PickerCollectionViewController::applyChange(const AssetList::Update& update) {
  // Indexes shift when the list changes, so the selection is remembered by identifier: with two
  // assets inserted ahead of it, item 5 is found again at 7.
  const std::string selected = currentAssetIdentifier();
  const int scroll = verticalScrollBar()->value();
  list_.apply(update);
  for (const std::size_t i : update.changed)
    if (i < list_.count()) raw_.remove(QString::fromStdString(list_.asset(i).localIdentifier));
  relayout();
  // The selection follows its asset; the view stays where the user left it.
  if (!selected.empty())
    if (const auto at = list_.indexOf(selected)) setCurrentItem(*at);
  // setCurrentItem may have scrolled to show the selection, so the old position is put back after
  // it; the scroll bar clamps it if the content got shorter.
  verticalScrollBar()->setValue(scroll);
  const auto [first, last] = visibleItems();
  // relayout reports the range only when its numbers differ, yet the same numbers can now stand
  // for other assets, so their thumbnails are asked for explicitly.
  visibleItemsChanged(first, last);
}

void PickerCollectionViewController::cellWasTapped(std::size_t item) {
  if (item >= list_.count()) return;
  setCurrentItem(item);
  // A copy, since the list may change while the spinner fades in.
  const photos::Asset asset = list_.asset(item);
  QPointer<PickerCollectionViewController> self(this);
  spinnerClockView_->setGeometry(rect());
  spinnerClockView_->fadeIn(PickerSettings::kSpinnerFadeSeconds, [self, asset] {
    if (!self) return;
    if (self->delegate_) self->delegate_->assetReceived(asset);
    // The delegate may destroy the grid during the hand-off, so self is tested again before it is
    // used.
    if (!self) return;
    QTimer::singleShot(int(PickerSettings::kSpinnerHideAfterHandOffSeconds * 1000), self, [self] {
      if (self) self->spinnerClockView_->hideNow();
    });
  });
}

void PickerCollectionViewController::showEvent(QShowEvent* event) {
  PickerGridView::showEvent(event);
  if (!scrollToLastItemIsNeeded_) return;
  scrollToLastItemIsNeeded_ = false;
  // The scroll range has to match the content before the first scroll, or the bar would clamp the
  // target position. Later shows skip this and keep the user's place.
  relayout();
  if (const auto last = list_.initialScrollTarget()) {
    scrollToItemCentred(*last);
    setCurrentItem(*last);
  } else if (list_.count() == 1) {
    setCurrentItem(0);
  }
}

void PickerCollectionViewController::hideEvent(QHideEvent* event) {
  // The grid can be hidden in the middle of a hand-off; the spinner must not still be there when
  // it is shown again.
  spinnerClockView_->hideNow();
  PickerGridView::hideEvent(event);
}

void PickerCollectionViewController::resizeEvent(QResizeEvent* event) {
  PickerGridView::resizeEvent(event);
  spinnerClockView_->setGeometry(rect());
}

}  // namespace orvane::ui
