/*
 * Keeps a position counted in pages: painting draws the titles around it, and drags and animated
 * turns move it. Arrows, keys and wheel go through scrollLeft or scrollRight, a released drag goes
 * straight to turnTo, and both ways end in processScrollView, which takes the new value, emits the
 * signal and lets restOn jump to that value's resting page. A value set from code emits nothing
 * and reaches restOn through the settle_ timer, or directly when there is no delay.
 */
#include "ui/kit/CategoryCarousel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "editor/CarouselPages.h"
#include "ui/kit/AnimationTime.h"

namespace orvane::ui {
namespace {

// The arrows while the tinting is off.
const QColor kUntintedArrows = QColor::fromRgbF(0.8f, 0.8f, 0.8f);

// A chevron drawn in the carousel's arrow colour.
class ArrowButton final : public QAbstractButton {
 public:
  // Takes no focus when clicked, so the keyboard stays with the carousel, which handles Left and
  // Right itself.
  ArrowButton(bool pointsLeft, QWidget* parent) : QAbstractButton(parent), left_(pointsLeft) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
  }
  QColor colour = kUntintedArrows;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(!isEnabled() ? 0.3 : isDown() ? 0.5 : 1.0);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = QRectF(rect()).center();
    // d mirrors one path for both arrows: pointing left, it runs from 3 px right of the centre to
    // a tip 3 px left of it and back, from 5 px above to 5 px below.
    const double s = 5, d = left_ ? 1 : -1;
    QPainterPath path;
    path.moveTo(c + QPointF(d * s * 0.6, -s));
    path.lineTo(c + QPointF(-d * s * 0.6, 0));
    path.lineTo(c + QPointF(d * s * 0.6, s));
    p.drawPath(path);
  }

 private:
  bool left_;
};

}  // namespace

CategoryCarousel::CategoryCarousel(QWidget* parent)
    : QWidget(parent),
      left_(new ArrowButton(true, this)),
      right_(new ArrowButton(false, this)),
      settle_(new QTimer(this)),
      animation_(this) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont f = font();
  f.setPixelSize(17);
  setFont(f);
  left_->setObjectName("categoryLeftArrow");
  right_->setObjectName("categoryRightArrow");
  left_->setAccessibleName("Previous category");
  right_->setAccessibleName("Next category");
  connect(left_, &QAbstractButton::clicked, this, &CategoryCarousel::scrollLeft);
  connect(right_, &QAbstractButton::clicked, this, &CategoryCarousel::scrollRight);
  settle_->setSingleShot(true);
  // value_ is read when the timer fires, so quick calls of setCurrentValue restart the wait and
  // rest once, on the last value.
  connect(settle_, &QTimer::timeout, this, [this] { restOn(CarouselPages::restingPage(value_)); });
  updateArrows();
}

CategoryCarousel::~CategoryCarousel() { stopAnimation(); }

int CategoryCarousel::pageCount() const { return CarouselPages::pageCount(int(titles_.size())); }

QString CategoryCarousel::titleOfPage(int page) const {
  const int index = CarouselPages::titleIndexOfPage(page, int(titles_.size()));
  return index >= 0 ? titles_[index] : QString();
}

void CategoryCarousel::setCategoriesArray(const QStringList& titles) {
  stopAnimation();
  titles_ = titles;
  value_ = 0;
  title_.clear();
  restOn(CarouselPages::restingPage(0));
  if (!titles_.isEmpty()) setCurrentValue(0, false);
  update();
}

void CategoryCarousel::setCurrentValue(int value, bool) {
  if (!CarouselPages::acceptsValue(value, int(titles_.size()))) return;
  value_ = value;
  title_ = titles_[value];
  setAccessibleDescription(title_);
  if (const int delay = kitDuration(kSetValueDelayMs); delay > 0)
    settle_->start(delay);
  else
    restOn(CarouselPages::restingPage(value_));
}

void CategoryCarousel::setScrollBehaviourTo(bool enabled) {
  scrollEnabled_ = enabled;
  updateArrows();
}

void CategoryCarousel::setForegroundColor(const QColor& colour) {
  foreground_ = colour;
  setTintingIsOn(tinting_);
  update();
}

void CategoryCarousel::setTintingIsOn(bool on) {
  tinting_ = on;
  const QColor arrows = on ? foreground_ : kUntintedArrows;
  // The casts hold because the constructor makes both arrows as ArrowButton; colour is a plain
  // field, so the update() calls below are needed to repaint them.
  static_cast<ArrowButton*>(left_)->colour = arrows;
  static_cast<ArrowButton*>(right_)->colour = arrows;
  left_->update();
  right_->update();
}

void CategoryCarousel::scrollLeft() {
  if (!scrollEnabled_ || isTurning() || realIndex_ <= 0) return;
  turnTo(realIndex_ - 1);
}

void CategoryCarousel::scrollRight() {
  if (!scrollEnabled_ || isTurning() || realIndex_ >= pageCount() - 1) return;
  turnTo(realIndex_ + 1);
}

void CategoryCarousel::turnTo(int page) {
  stopAnimation();
  // A rest still pending from setCurrentValue would call restOn and cut this turn short.
  settle_->stop();
  left_->setEnabled(false);
  right_->setEnabled(false);
  const int duration = kitDuration(kPageTurnMs);
  if (duration <= 0) {
    position_ = page;
    update();
    return processScrollView();
  }
  animation_.run(position_, page, duration, QEasingCurve::OutCubic, [this](double value) {
    position_ = value;
    update();
  }, [this, page] {
    position_ = page;
    processScrollView();
  });
}

void CategoryCarousel::processScrollView() {
  const int n = int(titles_.size());
  if (n > 0) {
    // The small addition keeps a position just below a whole page from being floored to the page
    // before: 20.9999999999 counts as 21.
    const int page = int(std::floor(position_ + 1e-9));
    // A swipe that fell back ends on the resting page and emits nothing.
    if (page != realIndex_) {
      value_ = CarouselPages::valueOfPage(page, n);
      title_ = titles_[value_];
      setAccessibleDescription(title_);
      emit changedCategoryTo(this, value_, title_);
    }
  }
  restOn(CarouselPages::restingPage(value_));
}

void CategoryCarousel::restOn(int page) {
  // The animation has to stop first: updateArrows asks isTurning() and would leave the arrows
  // disabled while it still ran.
  stopAnimation();
  realIndex_ = page;
  position_ = page;
  updateArrows();
  update();
}

void CategoryCarousel::updateArrows() {
  const bool turning = isTurning();
  left_->setEnabled(scrollEnabled_ && !turning && realIndex_ > 0);
  right_->setEnabled(scrollEnabled_ && !turning && realIndex_ < pageCount() - 1);
  left_->setVisible(scrollEnabled_);
  right_->setVisible(scrollEnabled_);
}

void CategoryCarousel::stopAnimation() { animation_.stop(); }

// At least 1, since mouseMoveEvent divides by it. The arrows' width is taken off even while they
// are hidden, so the titles keep their place.
double CategoryCarousel::pageWidth() const { return std::max(1, width() - 2 * kArrowWidth); }

QSize CategoryCarousel::sizeHint() const { return {240, std::max(32, fontMetrics().height() + 12)}; }
QSize CategoryCarousel::minimumSizeHint() const { return {2 * kArrowWidth + 60, sizeHint().height()}; }

void CategoryCarousel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  left_->setGeometry(0, 0, kArrowWidth, height());
  right_->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
}

void CategoryCarousel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF pages(kArrowWidth, 0, pageWidth(), height());
  p.setClipRect(pages);
  p.setFont(font());
  const double w = pageWidth();
  const int first = int(std::floor(position_));
  // Three pages cover any position: at 20.25, page 20 is drawn a quarter page left of the middle
  // at opacity 0.75 and page 21 at 0.25, while page 19 is fully transparent.
  for (int page = first - 1; page <= first + 1; ++page) {
    if (page < 0 || page >= pageCount()) continue;
    const double x = pages.left() + (page - position_) * w;
    // Titles fade as they leave the middle.
    p.setOpacity(std::clamp(1.0 - std::abs(page - position_), 0.0, 1.0));
    p.setPen(foreground_);
    p.drawText(QRectF(x, 0, w, height()), Qt::AlignCenter, titleOfPage(page));
  }
  if (hasFocus()) {
    // The last page drawn may have left a low opacity, and the frame may be wider than the clipped
    // page area.
    p.setOpacity(1);
    p.setClipping(false);
    p.setPen(QPen(foreground_, 1, Qt::DotLine));
    const QFontMetrics m(font());
    const double tw = m.horizontalAdvance(title_) + 16;
    p.drawRoundedRect(QRectF(pages.center().x() - tw / 2, 3, tw, height() - 6), 4, 4);
  }
}

void CategoryCarousel::mousePressEvent(QMouseEvent* event) {
  if (!scrollEnabled_ || event->button() != Qt::LeftButton || isTurning()) return QWidget::mousePressEvent(event);
  settle_->stop();
  dragging_ = true;
  dragStartX_ = event->position().x();
  dragStartPosition_ = position_;
}

void CategoryCarousel::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // Dragging left moves forward, one page per page width: in a carousel 240 px wide a page is 176
  // px, so 44 px to the left adds 0.25.
  position_ = std::clamp(dragStartPosition_ - (event->position().x() - dragStartX_) / pageWidth(), 0.0,
                         double(std::max(0, pageCount() - 1)));
  update();
}

void CategoryCarousel::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  // A swipe of a fifth of a page turns it; less falls back.
  const double moved = position_ - realIndex_;
  int page = realIndex_;
  if (moved > 0.2) page = realIndex_ + 1;
  if (moved < -0.2) page = realIndex_ - 1;
  page = std::clamp(page, 0, std::max(0, pageCount() - 1));
  turnTo(page);
}

void CategoryCarousel::wheelEvent(QWheelEvent* event) {
  if (!scrollEnabled_) return event->ignore();
  const QPoint angle = event->angleDelta();
  // Sums the stronger axis, so a touchpad's small steps add up to a turn at 120, one notch of a
  // common wheel. The sum then drops to 0: a single delta of 360 turns one page, and a sum
  // completed during a turn is spent without effect.
  wheelRemainder_ += std::abs(angle.x()) >= std::abs(angle.y()) ? angle.x() : angle.y();
  if (wheelRemainder_ >= 120) scrollLeft(), wheelRemainder_ = 0;
  if (wheelRemainder_ <= -120) scrollRight(), wheelRemainder_ = 0;
  event->accept();
}

void CategoryCarousel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Left && scrollEnabled_) return scrollLeft(), event->accept();
  if (event->key() == Qt::Key_Right && scrollEnabled_) return scrollRight(), event->accept();
  QWidget::keyPressEvent(event);
}

}  // namespace orvane::ui
