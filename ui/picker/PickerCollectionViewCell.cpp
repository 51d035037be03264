#include "ui/picker/PickerCollectionViewCell.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include "picker/PickerSettings.h"
#include "ui/picker/PickerArtwork.h"

namespace orvane::ui {
namespace {

const QPixmap& badge(const char* name, QSize size, qreal ratio) {
  static QHash<QString, QPixmap> drawn;
  const QString key = QString("%1@%2").arg(name).arg(ratio);
  auto it = drawn.find(key);
  if (it == drawn.end()) it = drawn.insert(key, pickerArtwork(name, size, ratio));
  return *it;
}

}  // namespace

void PickerCollectionViewCell::draw(QPainter& painter, const QRect& rect) const {
  // The photo is shown whole, centred in its cell; the badges sit on its corners.
  QRectF picture(rect);
  if (thumbnailImage && !thumbnailImage->isNull()) {
    // Drawn at its own size, which fits the cell: the thumbnail was made for this cell in
    // device pixels, so painting only copies it.
    const QSizeF size = thumbnailImage->deviceIndependentSize();
    picture = QRectF(QPointF(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2),
                     size);
    painter.drawImage(picture.topLeft(), *thumbnailImage);
  } else {
    painter.fillRect(rect, QColor(30, 30, 28));
  }
  const QRect area = picture.toAlignedRect() & rect;
  const qreal ratio = painter.device()->devicePixelRatioF();
  const int margin = int(PickerSettings::kDurationLabelMargin);
  if (favoriteBadge) {
    const QPixmap& heart = badge("favorite-icon", QSize(16, 16), ratio);
    painter.drawPixmap(area.left() + margin, area.bottom() - margin - 15, heart);
  }
  if (rawBadge) {
    const QPixmap& raw = badge("raw-icon", QSize(30, 16), ratio);
    painter.drawPixmap(area.right() - margin - 29, area.top() + margin, raw);
  }
  if (!durationLabel.isEmpty()) {
    static const QFont font = pickerFont(PickerSettings::kAlbumTitleFont);
    painter.setFont(font);
    const QRect text = area.adjusted(margin, margin, -margin, -margin);
    painter.setPen(QColor(0, 0, 0, 160));
    painter.drawText(text.translated(1, 1), Qt::AlignRight | Qt::AlignBottom, durationLabel);
    painter.setPen(Qt::white);
    painter.drawText(text, Qt::AlignRight | Qt::AlignBottom, durationLabel);
  }
}

}  // namespace orvane::ui
