/*
 * The setters here store a value and ask for a repaint, and paintEvent then builds the look from
 * back to front: selected ground, picture, title, mark, the subclass's extras, keyboard cursor.
 * Selection is read from the checked state. A click leaves that state alone, so the owner has to
 * call setSelected itself.
 */
#include "ui/kit/StripButton.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/shell/Theme.h"

namespace orvane::ui {

StripButtonStyle::StripButtonStyle()
    : titleColor(themeColours().quietInk),
      selectedTitleColor(themeColours().onActive),
      selectedBackground(themeColours().active),
      cursorColor(themeColours().active) {}

StripButton::StripButton(QWidget* parent) : QAbstractButton(parent) {
  // setChecked does nothing on a button that is not checkable, so setSelected depends on this.
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);  // the strip holds the focus and moves its cursor
  setCursor(Qt::PointingHandCursor);
}

void StripButton::setStripStyle(const StripButtonStyle& style) {
  style_ = style;
  // The title is painted with font(), not style_.font, so the style's font has to be passed on to
  // the widget.
  setFont(style.font);
  update();
}

void StripButton::setPicture(const QImage& picture, const QRectF& area, const QImage& selectedPicture) {
  picture_ = picture;
  selectedPicture_ = selectedPicture;
  pictureArea_ = area;
  update();
}

void StripButton::setPictureCornerRadius(double radius) {
  pictureRadius_ = radius;
  update();
}

void StripButton::setMarkVisible(bool visible) {
  if (markVisible_ == visible) return;
  markVisible_ = visible;
  update();
}

void StripButton::setMark(int markTop, int diameter) {
  markTop_ = markTop;
  markDiameter_ = diameter;
  update();
}

void StripButton::setKeyboardCursor(bool shown) {
  if (cursor_ == shown) return;
  cursor_ = shown;
  update();
}

QSize StripButton::sizeHint() const { return size(); }

void StripButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The pressed look: half transparent while the mouse button is down on it.
  if (isDown()) p.setOpacity(0.5);
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (isSelected() && style_.selectedBackground.isValid())
    p.setPen(Qt::NoPen), p.setBrush(style_.selectedBackground), p.drawRoundedRect(box, style_.cornerRadius, style_.cornerRadius);

  const QImage& shown = isSelected() && !selectedPicture_.isNull() ? selectedPicture_ : picture_;
  if (!shown.isNull() && !pictureArea_.isEmpty()) {
    QPainterPath clip;
    clip.addRoundedRect(pictureArea_, pictureRadius_, pictureRadius_);
    // The clip must end with the picture, or it would cut the title, the mark and the cursor frame
    // too.
    p.save();
    p.setClipPath(clip);
    // Filled, centred: the picture covers its area like a slide in its mount.
    const QSizeF scaled = QSizeF(shown.size()).scaled(pictureArea_.size(), Qt::KeepAspectRatioByExpanding);
    // A 400 x 300 picture in a 60 x 60 area scales to 80 x 60; centring it leaves 10 px over on
    // the left and on the right, which the clip cuts off.
    const QRectF target(pictureArea_.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    p.drawImage(target, shown);
    p.restore();
  }

  const QColor& ink = isSelected() ? style_.selectedTitleColor : style_.titleColor;
  if (!text().isEmpty()) {
    p.setPen(ink);
    p.setFont(font());
    const QRectF titleBox(4, style_.titleTopMargin, width() - 8, height() - style_.titleTopMargin);
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
  }

  if (markVisible_) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF((width() - markDiameter_) / 2.0, markTop_, markDiameter_, markDiameter_));
  }
  // Extras share this painter, with the half opacity of a pressed button still set. A clip or
  // transform left on it would also change the cursor frame below.
  paintExtras(p);

  if (cursor_) {
    p.setOpacity(1);
    p.setBrush(Qt::NoBrush);
    // On the selected button's active ground the frame takes the title's colour.
    const bool onGround = isSelected() && style_.selectedBackground.isValid();
    p.setPen(QPen(onGround ? style_.selectedTitleColor : style_.cursorColor, 1.5, Qt::DashLine));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), style_.cornerRadius, style_.cornerRadius);
  }
}

}  // namespace orvane::ui
