/*
 * Takes finished pictures from any thread and paints the newest one on the main thread. The mutex
 * guards the picture, its request number, the drawn flag and the generation count; the transform
 * and the fit flag are outside it and belong to the main thread. `frameDrawn` is emitted once for
 * a picture that gets painted or is skipped because the view can't be seen. A picture replaced
 * before that gets no signal.
 */
#include "ui/editor/RenderView.h"

#include <QImage>
#include <QPainter>

#include "editor/FramePlacement.h"

namespace orvane::ui {
namespace {

// The render views' clear colour.
const QColor kClearColour = QColor::fromRgbF(0.0745f, 0.0706f, 0.0627f, 1.0f);

// The QImage points into the bitmap's own pixels without copying them, so `picture` must stay
// alive for as long as the result is used.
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

QColor RenderView::clearColour() { return kClearColour; }

RenderView::RenderView(QWidget* parent) : QWidget(parent) {
  // Qt doesn't erase the background for an opaque widget, so `paintEvent` has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void RenderView::present(img::Bitmap picture, std::uint64_t request) {
  {
    std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
    request_ = request;
    drawn_ = false;
    ++generation_;
  }
  // Widget calls belong on the main thread, hence the queued call. If requests 7 and 8 are
  // presented before it runs, only 8 is reported; the second queued call finds nothing left to
  // draw.
  QMetaObject::invokeMethod(this, [this] {
    if (isVisible() && !visibleRegion().isEmpty()) return update();
    // A hidden view (compare holds the still picture) or one covered whole (the crop
    // panel over the editor) paints nothing until it is shown again: the picture counts
    // as drawn, so that whoever waits for frames goes on.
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

// An empty picture leaves just the clear colour, and it too is announced, as request 0.
void RenderView::clear() { present({}, 0); }

void RenderView::setViewTransform(const img::AffineTransform& transform) {
  if (transform == viewTransform_) return;
  viewTransform_ = transform;
  update();
}

void RenderView::setFitsPicture(bool fits) {
  if (fits == fitsPicture_) return;
  fitsPicture_ = fits;
  update();
}

img::Bitmap RenderView::picture() const {
  std::lock_guard lock(mutex_);
  return picture_;
}

QSize RenderView::drawableSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

void RenderView::paintEvent(QPaintEvent*) {
  img::Bitmap picture;
  std::uint64_t request = 0, generation = 0;
  bool firstTime = false;
  {
    // Picture, request and flag are taken together under the lock, and the drawing happens after
    // it is released, so `present` needn't wait for a paint.
    std::lock_guard lock(mutex_);
    picture = picture_;
    request = request_;
    generation = generation_;
    firstTime = !drawn_;
    drawn_ = true;
  }
  QPainter painter(this);
  painter.fillRect(rect(), kClearColour);
  if (drawable(picture)) {
    // Drawn in device pixels, so that a pixel of the render is a pixel of the screen.
    const QSize drawable = drawableSize();
    const double ratio = devicePixelRatioF();
    painter.scale(1.0 / ratio, 1.0 / ratio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (fitsPicture_) {
      // A 400 x 400 picture in an 800 x 600 drawable becomes 600 x 600 with its corner at (100,
      // 0).
      const QSizeF fitted = QSizeF(picture.width(), picture.height()).scaled(QSizeF(drawable), Qt::KeepAspectRatio);
      const QPointF corner((drawable.width() - fitted.width()) / 2, (drawable.height() - fitted.height()) / 2);
      painter.drawImage(QRectF(corner, fitted), wrap(picture));
    } else if (viewTransform_.isIdentity()) {
      const FramePlacement place = placeFrame(picture.width(), picture.height(), drawable.width(), drawable.height());
      painter.drawImage(QPointF(place.left, place.top), wrap(picture));
    } else {
      const FramePlacement place = placeFrame(picture.width(), picture.height(), drawable.width(), drawable.height());
      const QPointF centre(drawable.width() / 2.0, drawable.height() / 2.0);
      const img::AffineTransform& t = viewTransform_;
      // Painter calls act on a point in reverse order: it is moved to the centre, scaled, then
      // moved back with the translation. That is in points, so at ratio 2 a `tx` of 10 shifts by
      // 20 device pixels.
      painter.translate(centre + QPointF(t.tx, t.ty) * ratio);
      painter.setTransform(QTransform(t.a, t.b, t.c, t.d, 0, 0), true);
      painter.translate(-centre);
      // A gesture repaints many times a second: the picture is converted once.
      if (transformedFor_ != generation || transformedSource_.isNull()) {
        transformedSource_ = wrap(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        transformedFor_ = generation;
      }
      painter.drawImage(QPointF(place.left, place.top), transformedSource_);
    }
  }
  painter.end();
  // Emitted after the painter has ended and with the mutex free, so a slot may call `present` or
  // `picture` again.
  if (firstTime) emit frameDrawn(request);
}

}  // namespace orvane::ui
