/*
 * Draws the photo at the crop tool's zoom, offset and turn with the still crop frame over it, and
 * turns pointer, wheel, key, touchpad and touch input into moves and zooms. That input ends in
 * move or zoom, which change the shared tool, ask for a repaint and emit photoMoved; paintEvent
 * then reads the geometry back from the tool. Only the pictures and the state of a running drag or
 * pinch are kept here.
 */
#include "ui/editor/CropPhotoView.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <cmath>

#include "editor/CropRotate.h"

#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr double kPi = 3.14159265358979323846;
const QColor kBackground = QColor::fromRgbF(0.0745f, 0.0706f, 0.0627f, 1.0f);
constexpr double kMargin = 18;

}  // namespace

CropPhotoView::CropPhotoView(QELCropRotate& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
  setObjectName("scrollView");
  setAccessibleName("Photo under the crop frame");
  setAccessibleDescription("Drag or use the arrow keys to move the photo; Ctrl and the wheel, or + and -, to zoom");
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMinimumSize(160, 160);
}

// With both images null no photo is drawn. A QImage that wraps foreign memory still borrows it
// here, so the caller keeps those pixels alive until the next call.
void CropPhotoView::setPhoto(QImage reduced, QImage full, int fullWidth) {
  reduced_ = std::move(reduced);
  full_ = std::move(full);
  fullWidth_ = fullWidth;
  update();
}

// A view 400 wide gives 400 - 36 = 364. The floor of 1 keeps a tiny view from giving a zero or
// negative size.
img::Size CropPhotoView::scrollBounds() const {
  return {std::max(1.0, width() - 2 * kMargin), std::max(1.0, height() - 2 * kMargin)};
}

void CropPhotoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  const CropScrollView& scroll = tool_.scrollView();
  const img::Rect imageView = scroll.imageViewFrame();
  // The reduced copy while it has a texel for every device pixel, the full photo beyond.
  const double shownWidth = imageView.width * scroll.scale * devicePixelRatioF();
  // The 0.9 lets the reduced copy be stretched slightly before the full photo takes over: 2048
  // pixels serve up to about 2275 device pixels. If one of the two is null, the other is used at
  // any zoom.
  const QImage& picture = (!reduced_.isNull() && (reduced_.width() >= shownWidth * 0.9 || full_.isNull())) ? reduced_ : full_;
  if (!picture.isNull() && imageView.width > 0) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // These steps reach the picture in reverse order: its pixels become imageView units, the
    // content point at contentOffset + bounds / 2 shifts to the origin, the scale and the turn act
    // about that point, and the origin goes to the widget's centre. In another order the photo
    // would turn or zoom about some other point.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(scroll.rotation * 180 / kPi);
    painter.scale(scroll.scale, scroll.scale);
    painter.translate(-scroll.bounds.width / 2 - scroll.contentOffset.x + imageView.x,
                      -scroll.bounds.height / 2 - scroll.contentOffset.y + imageView.y);
    painter.scale(imageView.width / picture.width(), imageView.height / picture.height());
    painter.drawImage(QPointF(0, 0), picture);
    painter.restore();
  }
  if (tool_.cropGridVisible()) {
    const img::Size grid = tool_.cropGrid();
    paintFrame(painter, QRectF((width() - grid.width) / 2, (height() - grid.height) / 2, grid.width, grid.height));
  }
  if (hasFocus()) {
    painter.setPen(QPen(themeColours().active, 2));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void CropPhotoView::paintFrame(QPainter& painter, const QRectF& frame) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath outside;
  // The frame's area is covered by both rects, so odd-even filling leaves it clear and dims only
  // what surrounds it.
  outside.setFillRule(Qt::OddEvenFill);
  outside.addRect(QRectF(rect()));
  outside.addRect(frame);
  painter.fillPath(outside, QColor(0, 0, 0, 165));
  // The thirds, then the frame, then heavier corners.
  painter.setPen(QPen(QColor(255, 255, 255, 110), 1));
  for (int i = 1; i < 3; ++i) {
    const double x = frame.left() + frame.width() * i / 3, y = frame.top() + frame.height() * i / 3;
    painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
    painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
  }
  painter.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
  painter.drawRect(frame);
  // An arm is 22 long, or a quarter of the shorter side on a small frame: 60 by 100 gives 15.
  const double arm = std::min(22.0, std::min(frame.width(), frame.height()) / 4);
  painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::FlatCap));
  for (const QPointF corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
    const double dx = corner.x() == frame.left() ? arm : -arm, dy = corner.y() == frame.top() ? arm : -arm;
    painter.drawLine(corner, corner + QPointF(dx, 0));
    painter.drawLine(corner, corner + QPointF(0, dy));
  }
  painter.restore();
}

void CropPhotoView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit sizeChanged();
}

// Hides QWidget::move inside this class, so calls here shift the photo and not the widget. While
// the tool takes no touches, nothing changes and no signal goes out.
void CropPhotoView::move(QPointF delta) {
  if (!tool_.scrollView().takesTouches) return;
  tool_.scrollBy({delta.x(), delta.y()});
  update();
  emit photoMoved();
}

void CropPhotoView::zoom(double factor) {
  if (!tool_.scrollView().takesTouches) return;
  tool_.zoomBy(factor);
  update();
  emit photoMoved();
}

void CropPhotoView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  lastPointer_ = event->position();
  if (tool_.scrollView().takesTouches) setCursor(Qt::ClosedHandCursor);
}

void CropPhotoView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  move(event->position() - lastPointer_);
  lastPointer_ = event->position();
}

void CropPhotoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  unsetCursor();
}

void CropPhotoView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // A wheel notch is 120, so it zooms by 1.2 and a notch back by 1 / 1.2.
    zoom(std::pow(1.2, event->angleDelta().y() / 120.0));
  } else {
    // A touchpad's pixel delta is used as it is; a wheel notch of 120 becomes 40 pixels.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 3;
    move(delta);
  }
  event->accept();
}

void CropPhotoView::keyPressEvent(QKeyEvent* event) {
  const double step = event->modifiers() & Qt::ShiftModifier ? 40 : 10;
  switch (event->key()) {
    case Qt::Key_Left: return move({-step, 0});
    case Qt::Key_Right: return move({step, 0});
    case Qt::Key_Up: return move({0, -step});
    case Qt::Key_Down: return move({0, step});
    case Qt::Key_Plus:
    case Qt::Key_Equal: return zoom(1.2);
    case Qt::Key_Minus: return zoom(1 / 1.2);
    default: return QWidget::keyPressEvent(event);
  }
}

bool CropPhotoView::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      zoom(1 + gesture->value());
      return true;
    }
  }
  // Accepting touches keeps Qt from turning them into mouse events, which would move the photo a
  // second time through the drag handlers.
  if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate || event->type() == QEvent::TouchEnd) {
    auto* touch = static_cast<QTouchEvent*>(event);
    const auto& points = touch->points();
    if (points.size() >= 2) {
      const QPointF a = points[0].position(), b = points[1].position();
      const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
      const QPointF centre = (a + b) / 2;
      // A distance above zero means an earlier event already had two fingers; going from 100 to
      // 120 apart zooms by 1.2. The first two-finger event only records its values.
      if (event->type() != QEvent::TouchBegin && touchDistance_ > 0) {
        zoom(distance / touchDistance_);
        move(centre - touchCentre_);
      }
      touchDistance_ = distance;
      touchCentre_ = centre;
    } else if (points.size() == 1) {
      const QPointF p = points[0].position();
      // After a pinch the distance is still set, so the first one-finger event only records its
      // position; otherwise the photo would jump from the pinch's centre to the finger.
      if (event->type() == QEvent::TouchUpdate && touchDistance_ == 0) move(p - touchCentre_);
      touchDistance_ = 0;
      touchCentre_ = p;
    }
    if (event->type() == QEvent::TouchEnd) touchDistance_ = 0;
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace orvane::ui
