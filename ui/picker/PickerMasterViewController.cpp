/*
 * Keeps the album list, the covers and the fades on the interface thread and leaves the making of
 * covers to worker jobs. visibleItemsChanged queues a job for a cover missing from cache_, the job
 * posts its image to deliverCover, and cell reads it back when the grid paints. A library change
 * comes in through changes_ and ends in applyChange, which moves dropped covers to stale_ so that
 * cells keep a picture meanwhile. clock_ gives the start times of the fades, and fading_ just
 * repaints while one runs. makeFlow must run before covers are requested, because it sets their
 * size.
 */
#include "ui/picker/PickerMasterViewController.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "picker/PickerSettings.h"
#include "ui/kit/PageStack.h"
#include "ui/picker/PickerArtwork.h"

namespace orvane::ui {

// library is copied into library_ rather than moved, because albums_ is built from the same
// pointer afterwards and would otherwise get null.
PickerMasterViewController::PickerMasterViewController(std::shared_ptr<photos::Library> library,
                                                       std::shared_ptr<photos::CachingImageManager> imageManager,
                                                       ImagePickerDelegate* delegate, QWidget* parent)
    : PickerGridView(parent),
      library_(library),
      imageManager_(std::move(imageManager)),
      albums_(library),
      delegate_(delegate),
      work_(std::make_unique<VisibleWork>()) {
  setObjectName("pickerMasterView");
  setAccessibleName("Albums");
  setCellDelegate(this);
  clock_.start();
  fading_.setInterval(16);
  connect(&fading_, &QTimer::timeout, this, [this] {
    // The repaint is asked for before the check, so the tick that finds the fades over still draws
    // the cells at full alpha before the timer stops.
    viewport()->update();
    const qint64 now = clock_.elapsed();
    const qint64 fadeMs = qint64(PickerSettings::kAlbumFadeSeconds * 1000);
    bool any = now - titlesShownAt_ < fadeMs;
    for (const qint64 at : coverShownAt_) any = any || now - at < fadeMs;
    if (!any) fading_.stop();
  });
  changes_ = std::make_shared<ChangeForwarder>([this](const photos::ChangeInstance& change) {
    // A change that does not concern the albums gives no update and queues nothing. Otherwise the
    // update travels by value to the interface thread, where albums_ may be altered between
    // paints.
    if (auto update = albums_.prepareChange(change))
      QMetaObject::invokeMethod(this, [this, update = std::move(*update)] { applyChange(update); },
                                Qt::QueuedConnection);
  });
  library_->registerChangeObserver(changes_);
}

PickerMasterViewController::~PickerMasterViewController() {
  // The order matters: first no new changes are reported, then the forwarder lets go of its
  // callback, then the workers end. Their jobs capture this, so they must be gone while the
  // members still exist.
  library_->unregisterChangeObserver(changes_.get());
  changes_->detach();
  work_.reset();
}

GridFlow PickerMasterViewController::makeFlow(Resolution screen, double viewWidth) {
  const AlbumsGrid grid(screen);
  // paintCell and visibleItemsChanged both use this side, so a new layout changes the drawn size
  // and the size of covers requested later.
  coverSide_ = grid.cellSize.width;
  return GridFlow::of(grid, viewWidth);
}

void PickerMasterViewController::showEvent(QShowEvent* event) {
  PickerGridView::showEvent(event);
  if (albums_.readyToFetchThumbnails()) return;
  // The albums fill in on the next turn of the event loop, once the grid is on screen.
  QTimer::singleShot(0, this, [this] {
    // Checked again because the view can be shown twice before the first timer fires; the second
    // call must not restart the title fade.
    if (albums_.readyToFetchThumbnails()) return;
    albums_.setReadyToFetchThumbnails(true);
    titlesShownAt_ = clock_.elapsed();
    if (PageStack::animationsEnabled()) fading_.start();
    relayout();
    cellsAnimated_ = true;
    emit albumsChanged();
  });
}

double PickerMasterViewController::fadeAlpha(qint64 since) const {
  if (!PageStack::animationsEnabled()) return 1;
  // With a fade of 0.5 second, 125 ms after the start gives 0.25; from 500 ms on the clamp holds
  // it at 1.
  return std::clamp(double(clock_.elapsed() - since) / (PickerSettings::kAlbumFadeSeconds * 1000), 0.0, 1.0);
}

PickerMasterViewCell PickerMasterViewController::cell(std::size_t item) {
  const photos::AssetCollection& album = albums_.album(item);
  const auto key = AlbumList::coverKey(album);
  PickerMasterViewCell cell;
  cell.title = QString::fromStdString(album.localizedTitle);
  cell.titleAlpha = fadeAlpha(titlesShownAt_);
  if (const QImage* cover = cache_.objectForKey(key)) {
    cell.image = cover;
    cell.placeholder = cover->isNull();
    const auto shown = coverShownAt_.find(key);
    // A cover without a start time arrived while fades were off, so it is drawn opaque at once.
    cell.imageAlpha = shown == coverShownAt_.end() ? 1 : fadeAlpha(*shown);
  } else if (const auto old = stale_.find(key); old != stale_.end()) {
    cell.image = &*old;
    cell.placeholder = old->isNull();
  }
  return cell;
}

void PickerMasterViewController::paintCell(QPainter& painter, const QRect& rect, std::size_t item) {
  cell(item).draw(painter, rect, coverSide_);
}

void PickerMasterViewController::visibleItemsChanged(std::size_t first, std::size_t last) {
  const qreal ratio = devicePixelRatioF();
  // Covers are made in device pixels: a side of 100 at a ratio of 2 asks for 200 pixels, and the
  // ratio set on the image brings it back to 100 when drawn.
  const int side = int(std::lround(coverSide_ * ratio));
  for (std::size_t i = first; i < last; ++i) {
    // A copy, since the job may run after applyChange has altered the list.
    const photos::AssetCollection album = albums_.album(i);
    const auto key = AlbumList::coverKey(album);
    if (cache_.objectForKey(key)) continue;
    // The cover: the album's last asset filling the cell; the placeholder when empty.
    work_->add({album.localIdentifier, [this, album, key, side, ratio, library = library_, manager = imageManager_] {
      const auto assets = library->fetchAssetsInCollection(album);
      QImage image;
      bool failed = false;
      if (const photos::Asset* last = assets.lastObject()) {
        photos::ImageRequestOptions options;
        // The callback writes to locals of this job by reference, so the request has to finish
        // before requestImage returns.
        options.synchronous = true;
        options.networkAccessAllowed = true;
        manager->requestImage(*last, side, side, photos::ContentMode::AspectFill, options,
                              [&](std::optional<img::Bitmap> bitmap) {
                                if (bitmap) image = imageFromBitmap(*bitmap);
                              });
        image.setDevicePixelRatio(ratio);
        failed = image.isNull();
      }
      QMetaObject::invokeMethod(this, [this, key, image, failed] { deliverCover(key, image, failed); },
                                Qt::QueuedConnection);
    }});
  }
}

void PickerMasterViewController::deliverCover(PickerCache<QImage>::Key key, const QImage& image, bool failed) {
  // A cover that could not be made keeps the cell's earlier picture, if it had one; an
  // empty album gets the placeholder (a null image).
  if (failed && stale_.contains(key)) {
    cache_.setObjectForKey(stale_.take(key), key);
  } else {
    // A null image is stored too. It counts as an answer, so visibleItemsChanged finds the key and
    // does not ask again.
    cache_.setObjectForKey(image, key);
    stale_.remove(key);
  }
  if (cellsAnimated_ && PageStack::animationsEnabled()) {
    coverShownAt_.insert(key, clock_.elapsed());
    fading_.start();
  }
  viewport()->update();
}

void PickerMasterViewController::applyChange(const AlbumList::Update& update) {
  for (const auto key : update.droppedCovers) {
    // If the cover is dropped again before its replacement came, the cache has nothing to copy and
    // the older picture in stale_ stays.
    if (const QImage* old = cache_.objectForKey(key)) stale_.insert(key, *old);
    cache_.removeObjectForKey(key);
  }
  albums_.apply(update);
  relayout();
  const auto [first, last] = visibleItems();
  // The visible range is walked again even if it did not move, because the covers just dropped
  // need new jobs.
  visibleItemsChanged(first, last);
  emit albumsChanged();
}

void PickerMasterViewController::cellWasTapped(std::size_t item) {
  if (item >= albums_.count()) return;
  setCurrentItem(item);
  if (onAlbumChosen) onAlbumChosen(albums_.album(item));
}

void PickerMasterViewController::assetReceived(const photos::Asset& asset) {
  if (delegate_) delegate_->assetReceived(asset);
}

}  // namespace orvane::ui
