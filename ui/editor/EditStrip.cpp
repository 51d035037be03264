/*
 * Shows edits as a row of buttons in a scroll area without scroll bars, though the hidden
 * horizontal bar still holds the position. rebuild replaces the buttons, while highlight only
 * re-marks them. Clicks and menu requests leave as signals carrying the button's entry. An event
 * filter on each button handles the arrow keys and keeps a single Tab stop on the focused entry.
 */
#include "ui/editor/EditStrip.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QWheelEvent>

#include "ui/editor/EditButton.h"

namespace orvane::ui {
namespace {

constexpr int kScrollMs = 150;
// One switch for all strips in the process, read at each scroll.
bool animations = true;

}  // namespace

void EditStrip::setAnimationsEnabled(bool enabled) { animations = enabled; }

EditStrip::EditStrip(QWidget* parent)
    : QScrollArea(parent), row_(new QWidget), rowLayout_(new QHBoxLayout(row_)),
      scroll_(new QPropertyAnimation(horizontalScrollBar(), "value", this)) {
  setObjectName("editsScrollView");
  setAccessibleName("My edits");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setFixedHeight(EditButton::kHeight);
  setFocusPolicy(Qt::NoFocus);
  rowLayout_->setContentsMargins(0, 0, 0, 0);
  rowLayout_->setSpacing(0);
  row_->setAutoFillBackground(false);
  setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
  setWidget(row_);
  scroll_->setDuration(kScrollMs);
}

void EditStrip::rebuild(const std::vector<QELEdit>& entries, int fontPixels, const EditStripSelection& selection,
                        StripScroll scroll) {
  // Offset and focus are read first, because the steps below reset the position and drop the
  // buttons.
  const int offset = horizontalScrollBar()->value();
  const bool hadFocus = row_->isAncestorOf(focusWidget());
  // Deletion is deferred, so a listener may call rebuild from a button's own click without
  // destroying the button in the middle of its signal.
  for (EditButton* b : buttons_) b->deleteLater();
  buttons_.clear();
  for (const QELEdit& entry : entries) {
    auto* button = new EditButton(entry, fontPixels, row_);
    button->setObjectName(entry.isPlusButton ? "editPlusButton" : "editButton");
    button->setHighlighted(!entry.isPlusButton && entry.uuid == selection.highlighted);
    button->installEventFilter(this);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
      scrollTowardsMiddle(button);
      emit entryClicked(button->entry());
    });
    connect(button, &EditButton::menuRequested, this,
            [this, button](const QPoint& at) { emit menuRequested(button->entry(), at); });
    rowLayout_->addWidget(button);
    buttons_.push_back(button);
  }
  // The area does not resize its widget, so the row needs its exact size here; isWiderThanItsFrame
  // compares this width with the viewport.
  row_->setFixedSize(int(buttons_.size()) * EditButton::kWidth, EditButton::kHeight);
  // The rebuilt strip starts at its beginning; an edit to show moves it to the end or
  // back where it was.
  horizontalScrollBar()->setRange(0, std::max(0, row_->width() - viewport()->width()));
  scrollTo(0, false);
  if (isWiderThanItsFrame()) {
    if (scroll == StripScroll::End) scrollTo(horizontalScrollBar()->maximum(), false);
    if (scroll == StripScroll::KeepOffset) scrollTo(offset, false);
  }
  EditButton* current = buttonFor(selection.highlighted);
  // Without a highlighted edit the first entry takes the Tab stop, so the strip stays reachable by
  // keyboard.
  if (!current && !buttons_.empty()) current = buttons_.front();
  setTabStop(current);
  if (hadFocus && current) current->setFocus();
}

void EditStrip::setTabStop(EditButton* button) {
  // Tab enters the strip once, at one entry; the arrows move along it.
  for (EditButton* b : buttons_) b->setFocusPolicy(b == button ? Qt::StrongFocus : Qt::ClickFocus);
}

void EditStrip::highlight(const EditStripSelection& selection, bool scrollToEndWhenWider) {
  for (EditButton* b : buttons_) b->setHighlighted(!b->isPlusButton() && b->entry().uuid == selection.highlighted);
  if (scrollToEndWhenWider && !selection.highlighted.empty() && isWiderThanItsFrame())
    scrollTo(horizontalScrollBar()->maximum(), true);
}

EditButton* EditStrip::buttonFor(const std::string& uuid) const {
  for (EditButton* b : buttons_)
    if (!b->isPlusButton() && b->entry().uuid == uuid) return b;
  return nullptr;
}

bool EditStrip::isWiderThanItsFrame() const { return row_->width() > viewport()->width(); }

void EditStrip::scrollTowardsMiddle(EditButton* button) {
  // A strip that fits its frame never scrolls.
  if (!isWiderThanItsFrame()) return;
  // A button at x 600 and 100 wide in a viewport of 400 gives 600 + 50 - 200 = 450. Near either
  // end the clamp stops short of the middle.
  const int centred = button->x() + button->width() / 2 - viewport()->width() / 2;
  scrollTo(std::clamp(centred, 0, horizontalScrollBar()->maximum()), true);
}

void EditStrip::scrollTo(int x, bool animated) {
  // A scroll still running would overwrite the new position on its next step.
  scroll_->stop();
  if (!animated || !animations) return horizontalScrollBar()->setValue(x);
  scroll_->setStartValue(horizontalScrollBar()->value());
  scroll_->setEndValue(x);
  scroll_->start();
}

void EditStrip::wheelEvent(QWheelEvent* event) {
  // The strip only scrolls sideways: an ordinary wheel moves it too.
  const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
  // The larger movement wins, and the vertical one on a tie. A wheel notch of 120 becomes 60
  // pixels; turning the wheel up is positive and moves the strip towards its start.
  const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
  event->accept();
}

bool EditStrip::eventFilter(QObject* watched, QEvent* event) {
  // Left and Right move along the strip.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto it = std::find(buttons_.begin(), buttons_.end(), watched);
    if (it != buttons_.end() && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
        key->modifiers() == Qt::NoModifier) {
      // At either end the index falls outside the row: focus stays put, but the key is still
      // consumed so that it does not reach the scroll area.
      const auto index = std::distance(buttons_.begin(), it) + (key->key() == Qt::Key_Right ? 1 : -1);
      if (index >= 0 && index < std::ptrdiff_t(buttons_.size())) {
        EditButton* next = buttons_[std::size_t(index)];
        setTabStop(next);
        next->setFocus(Qt::TabFocusReason);
        ensureWidgetVisible(next, 0, 0);
      }
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn) {
    if (auto* button = qobject_cast<EditButton*>(watched)) {
      // Focus gained by a click or from code moves the Tab stop as well, so Tab later returns to
      // the entry last used.
      setTabStop(button);
      ensureWidgetVisible(button, 0, 0);
    }
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace orvane::ui
