/*
 * Turns SVG resources, library bitmaps and theme fonts and colours into the Qt objects that the
 * picker paints with. The functions share no state and make a new result per call, so code that
 * paints often has to keep what it gets.
 */
#include "ui/picker/PickerArtwork.h"

#include <QPainter>
#include <QSvgRenderer>

#include "platform/foundation/Bundle.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {

QPixmap pickerArtwork(const char* name, QSize size, qreal ratio) {
  const auto path = foundation::Bundle::main().pathForResource(name, "svg");
  QSvgRenderer renderer(path ? QString::fromStdString(path->string()) : QString());
  // At ratio 2 a 16x16 icon gets 32x32 pixels, but with the ratio set the painter below still
  // works in 16x16 units.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  // Artwork that cannot be loaded gives a transparent pixmap of full size, not a null one.
  if (!renderer.isValid()) return pixmap;
  // A 20x10 drawing fitted into 16x16 becomes 16x8 and starts 4 units down.
  QSizeF drawn = renderer.defaultSize();
  drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn));
  return pixmap;
}

QImage imageFromBitmap(const img::Bitmap& bitmap) {
  if (bitmap.empty()) return {};
  const QImage::Format format = bitmap.format() == img::PixelFormat::BGRA8 ? QImage::Format_ARGB32_Premultiplied
                                                                           : QImage::Format_RGBA8888_Premultiplied;
  const QImage wrapped(bitmap.data(), bitmap.width(), bitmap.height(), qsizetype(bitmap.rowBytes()), format);
  return wrapped.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QFont pickerFont(const Font& font) {
  // Source Sans comes in one family; its semibold cut is a weight of it.
  const bool semibold = font.name == "SourceSansPro-Semibold";
  QFont f = qtFont(semibold ? std::string("SourceSansPro-Regular") : font.name, font.size);
  if (semibold) f.setWeight(QFont::DemiBold);
  return f;
}

QColor pickerColour(const Colour& colour) { return qtColour(colour); }

}  // namespace orvane::ui
