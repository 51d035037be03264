#include "ui/editor/RenderView.h"

#include <QImage>
#include <QPainter>

#include "editor/FramePlacement.h"

namespace orvane::ui {
namespace {

// The render views' clear colour.
const QColor kClearColour = QColor::fromRgbF(0.0745f, 0.0706f, 0.0627f, 1.0f);

QImage wrap(const img::Bitmap& picture) {
  const bool bgra = picture.format() == img::PixelFormat::BGRA8;
  return QImage(picture.row(0), picture.width(), picture.height(), qsizetype(picture.rowBytes()),
                bgra ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGBA8888_Premultiplied);
}

bool drawable(const img::Bitmap& picture) {
  return !picture.empty() &&
         (picture.format() == img::PixelFormat::RGBA8 || picture.format() == img::PixelFormat::BGRA8);
}

}  // namespace

RenderView::RenderView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void RenderView::present(img::Bitmap picture, std::uint64_t request) {
  {
    std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
    request_ = request;
    drawn_ = false;
  }
  QMetaObject::invokeMethod(this, [this] {
    if (isVisible()) return update();
    // A hidden view (compare holds the still picture) paints nothing until it is shown
    // again: the picture counts as drawn, so that whoever waits for frames goes on.
    std::uint64_t request = 0;
    {
      std::lock_guard lock(mutex_);
      if (drawn_) return;
      drawn_ = true;
      request = request_;
    }
    emit frameDrawn(request);
  }, Qt::QueuedConnection);
}

void RenderView::clear() { present({}, 0); }

img::Bitmap RenderView::picture() const {
  std::lock_guard lock(mutex_);
  return picture_;
}

QSize RenderView::drawableSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

void RenderView::paintEvent(QPaintEvent*) {
  img::Bitmap picture;
  std::uint64_t request = 0;
  bool firstTime = false;
  {
    std::lock_guard lock(mutex_);
    picture = picture_;
    request = request_;
    firstTime = !drawn_;
    drawn_ = true;
  }
  QPainter painter(this);
  painter.fillRect(rect(), kClearColour);
  if (drawable(picture)) {
    // Drawn in device pixels, so that a pixel of the render is a pixel of the screen.
    const QSize drawable = drawableSize();
    const FramePlacement place = placeFrame(picture.width(), picture.height(), drawable.width(), drawable.height());
    painter.scale(1.0 / devicePixelRatioF(), 1.0 / devicePixelRatioF());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QPointF(place.left, place.top), wrap(picture));
  }
  painter.end();
  if (firstTime) emit frameDrawn(request);
}

}  // namespace orvane::ui
