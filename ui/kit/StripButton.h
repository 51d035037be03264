#pragma once
// One button of a horizontal strip: a title drawn from the top margin down (word-wrapped,
// centred), an optional picture (a thumbnail or an icon, with its own look when the
// button is selected), an optional small mark, and the selected and pressed looks. The
// selection is the button's checked state, so assistive tools announce it; a click never
// toggles it, the strip decides. The style's defaults are the panels' look: quiet titles
// on the panel grey, the selected button on the active colour with white text.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

namespace orvane::ui {

struct StripButtonStyle {
  StripButtonStyle();
  QFont font;
  QColor titleColor;          // not selected; also the mark's colour
  QColor selectedTitleColor;  // selected; also the mark's colour then
  int titleTopMargin = 10;
  QColor selectedBackground;  // behind a selected button; invalid: none
  int cornerRadius = 8;
  // The focus frame of the strip's keyboard cursor.
  QColor cursorColor;
};

class StripButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit StripButton(QWidget* parent = nullptr);

  // The strip's position of the button (its tag).
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  void setStripStyle(const StripButtonStyle& style);
  const StripButtonStyle& stripStyle() const { return style_; }

  bool isSelected() const { return isChecked(); }
  void setSelected(bool selected) { setChecked(selected); }

  // The picture and where it goes (button coordinates); `selectedPicture` is shown while
  // selected when given.
  void setPicture(const QImage& picture, const QRectF& area, const QImage& selectedPicture = {});
  const QImage& picture() const { return picture_; }
  void setPictureCornerRadius(double radius);

  // A small dot (5 x 5 by default) centred horizontally `markTop` below the top edge, in
  // the title's colour.
  void setMarkVisible(bool visible);
  bool isMarkVisible() const { return markVisible_; }
  void setMark(int markTop = 10, int diameter = 5);

  // Drawn by the strip that owns the keyboard cursor.
  void setKeyboardCursor(bool shown);
  bool hasKeyboardCursor() const { return cursor_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}
  // What subclasses draw over the title and picture.
  virtual void paintExtras(class QPainter&) {}

 private:
  StripButtonStyle style_;
  int tag_ = -1;
  QImage picture_, selectedPicture_;
  QRectF pictureArea_;
  double pictureRadius_ = 4;
  bool markVisible_ = false;
  int markTop_ = 10, markDiameter_ = 5;
  bool cursor_ = false;
};

}  // namespace orvane::ui
