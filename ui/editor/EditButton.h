#pragma once
// One entry of the edit strip: a saved edit with its name under a small picture of the
// photo through its look, or the new-edit entry. A click is a tap; a right click, the
// menu key and a press held for half a second ask for the entry's menu (never for the
// new-edit entry).
#include <QAbstractButton>
#include <QPixmap>
#include <QTimer>

#include "catalog/QELEdit.h"

namespace orvane::ui {

class EditButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kWidth = 99;
  static constexpr int kHeight = 112;
  static constexpr int kThumbnailSide = 72;
  static constexpr int kHoldMs = 500;

  EditButton(const QELEdit& entry, int fontPixels, QWidget* parent = nullptr);

  const QELEdit& entry() const { return entry_; }
  bool isPlusButton() const { return entry_.isPlusButton; }
  // The photo through this edit's look; until it arrives a quiet placeholder is drawn.
  void setThumbnail(const QPixmap& thumbnail);
  bool hasThumbnail() const { return !thumbnail_.isNull(); }
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return highlighted_; }

  QSize sizeHint() const override { return {kWidth, kHeight}; }

 signals:
  // The entry's menu, to be shown at `globalPosition`.
  void menuRequested(const QPoint& globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void held();

  QELEdit entry_;
  QPixmap thumbnail_;
  QPixmap plusArtwork_;
  bool highlighted_ = false;
  bool heldDown_ = false;  // the hold opened the menu: the release is not a tap
  QTimer hold_;
};

}  // namespace orvane::ui
