/*
 * Lays equally wide buttons side by side on a content widget and scrolls the row by moving that
 * widget to minus offset_. Mouse events on the buttons and the content pass through eventFilter(),
 * which tells a click from a drag or a long press before the button sees the event. A press
 * records where it fell in touch_, which scrollFeed() later uses to choose how far to scroll.
 * Dragging, wheel, keys and animations all share offset_, and a direct change of it stops a
 * running animation.
 */
#include "ui/kit/ButtonStrip.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/kit/AnimationTime.h"

namespace orvane::ui {

ButtonStrip::ButtonStrip(QWidget* parent)
    : QWidget(parent), content_(new QWidget(this)), animation_(this), longPress_(new QTimer(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  content_->setObjectName("stripContent");
  content_->installEventFilter(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    if (!pressing_ || dragging_ || !pressedButton_) return;
    // Marks the press as used up. With the button no longer down, the release that follows makes
    // no click.
    pressConsumed_ = true;
    pressedButton_->setDown(false);
    emit buttonLongPressed(pressedButton_->tag(), pressGlobal_);
  });
}

ButtonStrip::~ButtonStrip() { stopAnimation(); }

// Deletes the buttons at once, so no pointer to one may be kept across a rebuild. The press state
// goes too, which leaves a long-press timeout still pending with nothing to act on.
void ButtonStrip::removeAllButtons() {
  stopAnimation();
  for (StripButton* b : buttons_) delete b;
  buttons_.clear();
  pressedButton_ = nullptr;
  pressing_ = dragging_ = false;
  content_->resize(0, 0);
  offset_ = 0;
  cursor_ = -1;
  touch_ = {};
  placeContent();
}

void ButtonStrip::rebuild(StripButtonFactory& factory, int count) {
  removeAllButtons();
  buttonWidth_ = factory.buttonWidth();
  buttonHeight_ = factory.buttonHeight();
  for (int n = 0; n < count; ++n) {
    StripButton* b = factory.makeButton(n, content_);
    b->setParent(content_);
    // The tag equals the index in buttons_; selection, signals and keyboard moves all rely on
    // that.
    b->setTag(n);
    b->setGeometry(n * buttonWidth_, 0, buttonWidth_, buttonHeight_);
    b->installEventFilter(this);
    connect(b, &QAbstractButton::clicked, this, [this, b] { emit buttonClicked(b->tag()); });
    b->show();
    buttons_.push_back(b);
  }
  content_->resize(contentSize());
  cursor_ = count > 0 ? 0 : -1;
  updateGeometry();
  placeContent();
}

StripButton* ButtonStrip::button(int index) const {
  return index >= 0 && index < count() ? buttons_[std::size_t(index)] : nullptr;
}

QSize ButtonStrip::contentSize() const { return {count() * buttonWidth_, buttonHeight_}; }

void ButtonStrip::selectOnly(int index) {
  // Tags start at 0, so an index of -1 deselects the whole row.
  for (StripButton* b : buttons_) b->setSelected(b->tag() == index);
}

void ButtonStrip::setButtonSelected(int index, bool selected) {
  if (StripButton* b = button(index)) b->setSelected(selected);
}

int ButtonStrip::selectedIndex() const {
  for (StripButton* b : buttons_)
    if (b->isSelected()) return b->tag();
  return -1;
}

// A row 1000 wide in a strip of 400 scrolls up to 600; a row that fits gives 0.
double ButtonStrip::maximumContentOffset() const { return std::max(0.0, double(contentSize().width()) - width()); }

void ButtonStrip::setContentOffset(double x) {
  stopAnimation();
  const double clamped = std::clamp(x, 0.0, maximumContentOffset());
  // An unchanged offset sends no signal but still places the content, which a rebuild or resize
  // may need.
  if (clamped == offset_) return placeContent();
  offset_ = clamped;
  placeContent();
  emit contentOffsetChanged(offset_);
}

// With no duration or no distance to go, the offset is set and `done` runs before this call
// returns. Otherwise `done` waits for the end, and does not run if the animation is stopped on the
// way.
void ButtonStrip::animateContentOffset(double x, int durationMs, std::function<void()> done) {
  const double target = std::clamp(x, 0.0, maximumContentOffset());
  if (durationMs <= 0 || target == offset_) {
    setContentOffset(target);
    if (done) done();
    return;
  }
  animation_.run(offset_, target, durationMs, QEasingCurve::InOutQuad, [this](double value) {
    offset_ = value;
    placeContent();
    emit contentOffsetChanged(offset_);
  }, [this, target, done = std::move(done)] {
    offset_ = target;
    placeContent();
    if (done) done();
  });
}

bool ButtonStrip::isScrolling() const { return animation_.isRunning(); }

// Stopped without its end: the offset stays where the animation had it.
void ButtonStrip::stopAnimation() { animation_.stop(); }

// `x` is in the strip's coordinates, not the content's, and is judged against the offset at this
// moment.
void ButtonStrip::touchAt(double x) { touch_ = orvane::touchTest(x, offset_, width(), buttonWidth_); }

double ButtonStrip::scrollFeedOffset() const {
  return orvane::scrollFeedOffset(touch_, offset_, width(), contentSize().width(), buttonWidth_);
}

void ButtonStrip::scrollFeed(std::function<void()> done) {
  animateContentOffset(scrollFeedOffset(), kitDuration(kScrollFeedMs), std::move(done));
}

// Runs `update` after the scroll when the last touch calls for one, else straight away. A new
// press during the scroll stops it, and `update` is then dropped.
void ButtonStrip::afterScrollFeed(std::function<void()> update) {
  if (touch_.shouldScroll) return scrollFeed(std::move(update));
  if (update) update();
}

void ButtonStrip::setKeyboardIndex(int index) {
  if (count() == 0) return;
  // Clamping makes Left on the first button and Right on the last one stay where they are.
  index = std::clamp(index, 0, count() - 1);
  if (StripButton* old = button(cursor_)) old->setKeyboardCursor(false);
  const bool changed = index != cursor_;
  cursor_ = index;
  if (cursorShown_) button(cursor_)->setKeyboardCursor(true);
  bringIntoView(cursor_);
  if (changed) emit keyboardIndexChanged(cursor_);
}

// Acts as a press and click on the middle of the button, in the order the mouse gives: touch,
// buttonPressed, then the click that becomes buttonClicked.
void ButtonStrip::tap(int index) {
  StripButton* b = button(index);
  if (!b || !b->isEnabled()) return;
  // Button 3 of width 80 at offset 100 has its middle at 240 + 40 - 100 = 180 in the strip.
  touchAt(b->x() + buttonWidth_ / 2.0 - offset_);
  emit buttonPressed(index);
  b->click();
}

// Scrolls just far enough to show the whole button, and not at all if it already shows. Button 5
// of width 80 spans 400 to 480, so a strip 300 wide at offset 0 goes to 180.
void ButtonStrip::bringIntoView(int index) {
  const double left = double(index) * buttonWidth_, right = left + buttonWidth_;
  if (left < offset_)
    animateContentOffset(left, kitDuration(kScrollFeedMs));
  else if (right > offset_ + width())
    animateContentOffset(right - width(), kitDuration(kScrollFeedMs));
}

void ButtonStrip::showCursor(bool shown) {
  cursorShown_ = shown;
  if (StripButton* b = button(cursor_)) b->setKeyboardCursor(shown);
}

void ButtonStrip::setBackgroundColor(const QColor& colour) {
  background_ = colour;
  update();
}

QSize ButtonStrip::sizeHint() const { return {std::max(buttonWidth_, contentSize().width()), buttonHeight_}; }
QSize ButtonStrip::minimumSizeHint() const { return {buttonWidth_, buttonHeight_}; }

// Only the widget's position is rounded; offset_ keeps its fraction, so small moves add up.
void ButtonStrip::placeContent() { content_->move(-int(std::lround(offset_)), 0); }

void ButtonStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width can lower the maximum, so the offset is clamped again. During an animation this is
  // left out, as it would stop the animation and lose its `done`.
  if (!animation_.isRunning()) setContentOffset(offset_);
}

void ButtonStrip::paintEvent(QPaintEvent*) {
  if (background_.isValid()) QPainter(this).fillRect(rect(), background_);
}

void ButtonStrip::wheelEvent(QWheelEvent* event) {
  // A touchpad gives pixels; a wheel notch moves one button.
  const QPoint pixels = event->pixelDelta();
  double delta;
  if (!pixels.isNull())
    delta = std::abs(pixels.x()) >= std::abs(pixels.y()) ? pixels.x() : pixels.y();
  else {
    const QPoint angle = event->angleDelta();
    delta = (std::abs(angle.x()) >= std::abs(angle.y()) ? angle.x() : angle.y()) / 120.0 * buttonWidth_;
  }
  // Ignoring the event lets a parent scroll when this row has nowhere to go.
  if (delta == 0 || maximumContentOffset() == 0) return event->ignore();
  setContentOffset(offset_ - delta);
  event->accept();
}

void ButtonStrip::keyPressEvent(QKeyEvent* event) {
  if (count() == 0) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Left: showCursor(true); setKeyboardIndex(cursor_ - 1); return event->accept();
    case Qt::Key_Right: showCursor(true); setKeyboardIndex(cursor_ + 1); return event->accept();
    case Qt::Key_Home: showCursor(true); setKeyboardIndex(0); return event->accept();
    case Qt::Key_End: showCursor(true); setKeyboardIndex(count() - 1); return event->accept();
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // A held key is swallowed here, so it taps once and not at every repeat.
      if (event->isAutoRepeat()) return event->accept();
      tap(cursor_);
      return event->accept();
    default: return QWidget::keyPressEvent(event);
  }
}

void ButtonStrip::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (cursor_ < 0 || !button(cursor_)) return;
  // Arriving by the keyboard starts on the selected button; a click shows no cursor.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
    if (const int selected = selectedIndex(); selected >= 0) setKeyboardIndex(selected);
    showCursor(true);
  }
}

void ButtonStrip::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  showCursor(false);
}

void ButtonStrip::beginPress(double x, const QPoint& global, StripButton* button) {
  stopAnimation();
  setFocus(Qt::MouseFocusReason);
  pressing_ = true;
  dragging_ = pressConsumed_ = false;
  pressX_ = x;
  // Together with pressX_ this anchors the drag to where it began.
  pressOffset_ = offset_;
  pressGlobal_ = global;
  pressedButton_ = button;
}

bool ButtonStrip::dragTo(double x) {
  // Small movements stay a click until the platform's drag distance is reached; after that, going
  // back near the start does not end the drag.
  if (!dragging_ && std::abs(x - pressX_) < QApplication::startDragDistance()) return false;
  if (!dragging_) {
    dragging_ = true;
    longPress_->stop();
    if (pressedButton_) pressedButton_->setDown(false);
  }
  // A press at 200 with offset 50, moved to 170, gives 50 + 30 = 80.
  setContentOffset(pressOffset_ - (x - pressX_));
  return true;
}

bool ButtonStrip::eventFilter(QObject* watched, QEvent* event) {
  auto* b = qobject_cast<StripButton*>(watched);
  if (!b && watched != content_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a quick pair arrives as a double click and must start a press like the
    // first.
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      // Positions are mapped to the strip because the buttons themselves move under the pointer
      // during a drag.
      const QPointF here = mapFromGlobal(e->globalPosition());
      beginPress(here.x(), e->globalPosition().toPoint(), b);
      // Taken before the keyboard index changes, since that can scroll the row at once when
      // durations are scaled to 0.
      touchAt(here.x());
      if (b) {
        if (b->tag() != cursor_) setKeyboardIndex(b->tag());
        longPress_->start();
        emit buttonPressed(b->tag());
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!pressing_ || !(e->buttons() & Qt::LeftButton)) break;
      // While the row is dragged (or a long press took the press) the button stays up.
      if (dragTo(mapFromGlobal(e->globalPosition()).x()) || pressConsumed_) return true;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      longPress_->stop();
      pressing_ = false;
      // The button gets the release after this filter; raised beforehand, it does not click.
      if ((dragging_ || pressConsumed_) && b) b->setDown(false);
      dragging_ = false;
      break;
    }
    case QEvent::ContextMenu:
      if (b) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // The context menu shares the long press's signal, so its touch point is recorded as a
        // press would do.
        touchAt(mapFromGlobal(e->globalPos()).x());
        emit buttonLongPressed(b->tag(), e->globalPos());
        return true;
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

// Presses on the strip beside the buttons drag the row too.
void ButtonStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  beginPress(event->position().x(), event->globalPosition().toPoint(), nullptr);
}

void ButtonStrip::mouseMoveEvent(QMouseEvent* event) {
  if (pressing_ && (event->buttons() & Qt::LeftButton)) dragTo(event->position().x());
}

void ButtonStrip::mouseReleaseEvent(QMouseEvent*) { pressing_ = dragging_ = false; }

}  // namespace orvane::ui
