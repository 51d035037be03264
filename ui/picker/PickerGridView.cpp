/*
 * Lays out, scrolls and paints a grid of cells and turns mouse and key input into selection and
 * activation, while a derived class supplies the items and their drawing. relayout takes a new
 * GridFlow from makeFlow, and painting, hit tests and key moves all read that flow. Scrolling and
 * layout both end in reportVisible, which passes a changed range on to visibleItemsChanged. The
 * flow works in content coordinates; taking off the scroll bar's value gives those of the
 * viewport.
 */
#include "ui/picker/PickerGridView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "picker/PickerSettings.h"
#include "ui/picker/PickerArtwork.h"

namespace orvane::ui {

PickerGridView::PickerGridView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  // paintEvent fills the exposed area itself, so Qt need not erase it first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  verticalScrollBar()->setSingleStep(40);
}

Resolution PickerGridView::resolution() const {
  // The grid's own size, less room for its scroll bar whether it shows or not, so that
  // the cells of a row always fit beside it.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // A grid 800 wide with a 14-pixel bar counts as 786; the width never drops below 1.
  return {double(std::max(1, width() - bar)), double(height())};
}

void PickerGridView::relayout() {
  flow_ = makeFlow(resolution(), viewport()->width());
  const std::size_t count = itemCount();
  const int content = int(std::ceil(flow_.contentHeight(count)));
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  // Content of 2000 in a viewport of 600 scrolls from 0 to 1400. A shrinking range can move the
  // value and so call scrollContentsBy at once, which is why flow_ is replaced before this.
  bar->setRange(0, std::max(0, content - viewport()->height()));
  // A selection past the end moves to the last item, or to kNone in an empty grid.
  if (current_ != kNone && current_ >= count) current_ = count ? count - 1 : kNone;
  // After a new layout the pressed index may mean another cell, so a pending press is forgotten.
  pressed_ = kNone;
  viewport()->update();
  reportVisible();
}

std::pair<std::size_t, std::size_t> PickerGridView::visibleItems() const {
  const double top = verticalScrollBar()->value();
  return flow_.itemsIn(top, top + viewport()->height(), itemCount());
}

QRect PickerGridView::itemRect(std::size_t item) const {
  const auto [x, y] = flow_.origin(item);
  const CellSize cell = flow_.cellSize();
  return QRect(int(std::lround(x)), int(std::lround(y)) - verticalScrollBar()->value(), int(cell.width),
               int(cell.height));
}

std::size_t PickerGridView::itemAt(QPoint point) const {
  const std::size_t count = itemCount();
  // With the view scrolled by 300, a point at y 50 is looked up at 350.
  const std::size_t item = flow_.itemAt(point.x(), point.y() + verticalScrollBar()->value(), count);
  return item < count ? item : kNone;
}

// kNone clears the selection; an index past the end is ignored and the old selection stays.
void PickerGridView::setCurrentItem(std::size_t item) {
  const std::size_t count = itemCount();
  if (item != kNone && item >= count) return;
  current_ = item;
  if (item != kNone) ensureItemVisible(item);
  viewport()->update();
}

void PickerGridView::scrollToItemCentred(std::size_t item) {
  if (item >= itemCount()) return;
  const auto [x, y] = flow_.origin(item);
  const double middle = y + flow_.cellSize().height / 2;
  // A cell whose middle is at 1000 in a viewport of 600 scrolls to 700. Near either end the bar
  // clamps the value, so the cell ends up off centre.
  verticalScrollBar()->setValue(int(std::lround(middle - viewport()->height() / 2.0)));
}

void PickerGridView::ensureItemVisible(std::size_t item) {
  if (item >= itemCount()) return;
  const QRect rect = itemRect(item);
  QScrollBar* bar = verticalScrollBar();
  // Leaves 10 pixels beyond the cell: at scroll 500 with the cell's top 30 above the view, the new
  // value is 460.
  if (rect.top() < 0) bar->setValue(bar->value() + rect.top() - 10);
  else if (rect.bottom() > viewport()->height()) bar->setValue(bar->value() + rect.bottom() - viewport()->height() + 10);
}

void PickerGridView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), pickerColour(PickerSettings::kBackgroundColour));
  const auto [first, last] = visibleItems();
  for (std::size_t item = first; item < last; ++item) {
    const QRect rect = itemRect(item);
    if (!rect.intersects(event->rect())) continue;
    painter.save();
    if (item == pressed_) painter.setOpacity(PickerSettings::kPressedAlpha);
    paintCell(painter, rect, item);
    // Restored before the frame is drawn, so the dimming of a pressed cell does not reach its
    // selection frame.
    painter.restore();
    if (item == current_ && hasFocus()) {
      painter.setPen(QPen(QColor(230, 227, 229), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect.adjusted(-3, -3, 2, 2));
    }
  }
}

void PickerGridView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

// The distances are not needed, because each cell's place is worked out from the bar's current
// value.
void PickerGridView::scrollContentsBy(int, int) {
  viewport()->update();
  reportVisible();
}

void PickerGridView::reportVisible() {
  const auto visible = visibleItems();
  // Small scrolls that keep the same items in view stop here. reported_ is set before the call
  // below, so a nested report of the same range stops here too.
  if (visible == reported_) return;
  reported_ = visible;
  visibleItemsChanged(visible.first, visible.second);
}

void PickerGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  pressed_ = itemAt(event->position().toPoint());
  // Set directly, since setCurrentItem could scroll a partly visible cell away from under the
  // pointer before the release.
  if (pressed_ != kNone) current_ = pressed_;
  viewport()->update();
}

void PickerGridView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  const std::size_t pressed = pressed_;
  pressed_ = kNone;
  viewport()->update();
  // Dragging to another cell before the release cancels the activation.
  if (pressed != kNone && itemAt(event->position().toPoint()) == pressed) activate(pressed);
}

void PickerGridView::activate(std::size_t item) {
  if (cellDelegate_ && item < itemCount()) cellDelegate_->cellWasTapped(item);
}

void PickerGridView::keyPressEvent(QKeyEvent* event) {
  const std::size_t count = itemCount();
  if (count == 0) return QAbstractScrollArea::keyPressEvent(event);
  const long columns = flow_.columns();
  // A viewport 640 high with cells of 150 moves 4 rows a page, and never less than one.
  const long rowsPerPage = std::max(1L, long(viewport()->height() / (flow_.cellSize().height + 10)));
  // Signed, with -1 for no selection, so that Right starts at item 0 and moves before the first
  // item show up as negative.
  const long at = current_ == kNone ? -1 : long(current_);
  long next = at;
  switch (event->key()) {
    case Qt::Key_Right: next = at + 1; break;
    case Qt::Key_Left: next = at < 0 ? long(count) - 1 : at - 1; break;
    case Qt::Key_Down: next = at < 0 ? 0 : at + columns; break;
    case Qt::Key_Up: next = at < 0 ? long(count) - 1 : at - columns; break;
    case Qt::Key_PageDown: next = at + columns * rowsPerPage; break;
    case Qt::Key_PageUp: next = at - columns * rowsPerPage; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = long(count) - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (current_ != kNone) activate(current_);
      return;
    default: return QAbstractScrollArea::keyPressEvent(event);
  }
  // The page keys stop at the first or last item, while arrow moves out of range are dropped at
  // the end.
  if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) next = std::clamp(next, 0L, long(count) - 1);
  // Down from a row above a shorter last row lands on the last item.
  if (event->key() == Qt::Key_Down && next >= long(count) && at / columns < (long(count) - 1) / columns)
    next = long(count) - 1;
  if (next >= 0 && next < long(count)) setCurrentItem(std::size_t(next));
}

}  // namespace orvane::ui
