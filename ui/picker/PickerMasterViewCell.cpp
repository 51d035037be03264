/*
 * Draws one album cell: a square cover of the given side at the top left and a single line of
 * title under it. A dark square goes down first, then the blank tile or the cover, then the title.
 * The two alphas multiply the opacity the painter came with, which is put back at the end.
 */
#include "ui/picker/PickerMasterViewCell.h"

#include <QPainter>
#include <algorithm>

#include "picker/PickerSettings.h"
#include "ui/picker/PickerArtwork.h"

namespace orvane::ui {

void PickerMasterViewCell::draw(QPainter& painter, const QRect& rect, double side) const {
  const QRect square(rect.topLeft(), QSize(int(side), int(side)));
  const qreal opacity = painter.opacity();
  painter.fillRect(square, QColor(30, 30, 28));
  if (placeholder || (image && !image->isNull())) {
    painter.setOpacity(opacity * imageAlpha);
    if (placeholder) {
      static QPixmap blank;
      const qreal ratio = painter.device()->devicePixelRatioF();
      // One tile is kept for all cells and drawn again only when its width in device pixels
      // changes.
      if (blank.isNull() || blank.width() != int(side * ratio))
        blank = pickerArtwork("pickerBlankTile", square.size(), ratio);
      painter.drawPixmap(square.topLeft(), blank);
    } else {
      // The cover fills the square: its middle is drawn, what sticks out is left out.
      const qreal ratio = image->devicePixelRatio();
      const QSizeF size = image->deviceIndependentSize();
      const QSizeF shown(std::min(side, size.width()), std::min(side, size.height()));
      // The source is in image pixels, hence the ratio: a 300x200 cover in a 200 square loses 50
      // at each side, so at ratio 2 it starts at pixel 100.
      const QRectF source(QPointF((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2) * ratio,
                          shown * ratio);
      // A cover smaller than the square is not enlarged but centred on the dark fill.
      const QRectF target(QPointF(square.x() + (side - shown.width()) / 2, square.y() + (side - shown.height()) / 2),
                          shown);
      painter.drawImage(target, *image, source);
    }
  }
  painter.setOpacity(opacity * titleAlpha);
  static const QFont font = pickerFont(PickerSettings::kAlbumTitleFont);
  painter.setFont(font);
  painter.setPen(pickerColour(PickerSettings::kLightGrey));
  const QRect label(rect.left(), square.bottom() + 6, rect.width(), rect.bottom() - square.bottom() - 6);
  painter.drawText(label, Qt::AlignLeft | Qt::AlignTop,
                   painter.fontMetrics().elidedText(title, Qt::ElideRight, label.width()));
  painter.setOpacity(opacity);
}

}  // namespace orvane::ui
