#pragma once
// A scrolling grid of cells drawn on demand: only the cells in view are painted, and the
// grid tells its owner which items came into view so it can fetch their pictures. The
// cells' places come from a GridFlow remade whenever the grid's size changes. Mouse:
// the pressed cell is drawn at alpha 0.5 and a release over it activates it. Keys:
// arrows move the selection, Home/End and the page keys jump, Enter activates.
#include <QAbstractScrollArea>
#include <cstddef>

#include "picker/PickerGrids.h"
#include "ui/picker/ImagePickerDelegate.h"

namespace orvane::ui {

class PickerGridView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr std::size_t kNone = std::size_t(-1);

  explicit PickerGridView(QWidget* parent = nullptr);

  void setCellDelegate(ImagePickerCellDelegate* delegate) { cellDelegate_ = delegate; }
  std::size_t currentItem() const { return current_; }
  void setCurrentItem(std::size_t item);
  std::size_t pressedItem() const { return pressed_; }
  // Scrolls without animation so that `item` sits in the middle of the view.
  void scrollToItemCentred(std::size_t item);
  void ensureItemVisible(std::size_t item);
  // [first, last) of the items in view.
  std::pair<std::size_t, std::size_t> visibleItems() const;
  QRect itemRect(std::size_t item) const;  // in the viewport's coordinates
  std::size_t itemAt(QPoint viewportPoint) const;
  const GridFlow& flow() const { return flow_; }
  // The size the grid geometry takes as the screen: the grid's own, which follows the
  // window's.
  Resolution resolution() const;

  // Call after the items or their geometry changed.
  void relayout();

 protected:
  virtual std::size_t itemCount() const = 0;
  // The flow for the grid's size; the grid may keep what it derives from it.
  virtual GridFlow makeFlow(Resolution screen, double viewWidth) = 0;
  virtual void paintCell(QPainter& painter, const QRect& rect, std::size_t item) = 0;
  // The items in view changed (scrolling, resizing, new items).
  virtual void visibleItemsChanged(std::size_t first, std::size_t last) = 0;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void reportVisible();
  void activate(std::size_t item);

  GridFlow flow_;
  ImagePickerCellDelegate* cellDelegate_ = nullptr;
  std::size_t current_ = kNone, pressed_ = kNone;
  std::pair<std::size_t, std::size_t> reported_{kNone, kNone};
};

}  // namespace orvane::ui
