/*
 * Keeps one ButtonStrip child stretched over the view's full width and one button high. A resize,
 * a new strip top or a new button size all end in placeStrip(), while the buttons themselves come
 * from the subclass's reloadButtons().
 */
#include "ui/editor/EditorStripView.h"

namespace orvane::ui {

EditorStripView::EditorStripView(const QString& stripName, const QString& accessibleName, StripButtonSize size,
                                 QWidget* parent)
    : QWidget(parent), strip_(new ButtonStrip(this)), size_(size) {
  strip_->setObjectName(stripName);
  strip_->setAccessibleName(accessibleName);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EditorStripView::setButtonSize(const StripButtonSize& size) {
  if (size.buttonWidth == size_.buttonWidth && size.buttonHeight == size_.buttonHeight &&
      size.fontSize == size_.fontSize && size.titleTopMargin == size_.titleTopMargin &&
      size.smallImages == size_.smallImages)
    return;
  size_ = size;
  // The scroll offset is read before reloadButtons() replaces the buttons and set again
  // afterwards, so a layout change leaves the user at the same offset.
  const double offset = strip_->contentOffset();
  reloadButtons();
  strip_->setContentOffset(offset);
  placeStrip();
  updateGeometry();
}

QSize EditorStripView::sizeHint() const { return {size_.buttonWidth * 4, size_.buttonHeight}; }

void EditorStripView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeStrip();
}

void EditorStripView::setStripTop(double top) {
  top_ = top;
  placeStrip();
}

void EditorStripView::placeStrip() { strip_->setGeometry(0, int(top_), width(), size_.buttonHeight); }

}  // namespace orvane::ui
