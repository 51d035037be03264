/*
 * Loads an SVG by catalogue image name, renders it to a transparent square and recolours it; a
 * missing or unreadable drawing gives an empty image, and so a null icon.
 */
#include "ui/editor/StripArtwork.h"

#include <QPainter>
#include <QSvgRenderer>

#include "platform/foundation/Bundle.h"
#include "ui/kit/PanelLook.h"

namespace orvane::ui {

std::string artworkNameFor(const std::string& imageName) {
  std::string name = imageName;
  // "-small" is tried first, so "tool-grain-selected-small" loses both endings.
  for (const std::string suffix : {"-small", "-selected"})
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      name.resize(name.size() - suffix.size());
  return name;
}

QImage tintedArtwork(const std::string& imageName, int side, const QColor& colour) {
  const auto file = foundation::Bundle::main().pathForResource(artworkNameFor(imageName), "svg");
  if (!file || side <= 0) return {};
  QSvgRenderer drawing(QString::fromStdString(file->string()));
  if (!drawing.isValid()) return {};
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawing.render(&p, QRectF(0, 0, side, side));
  // The painter must let go of the image before tinted() reads it.
  p.end();
  return tinted(image, colour);
}

QIcon tintedArtworkIcon(const std::string& imageName, int side, const QColor& colour, qreal ratio) {
  // The pixel side is cut down to a whole number: 15 points at ratio 1.25 give 18 pixels.
  QPixmap pixmap = QPixmap::fromImage(tintedArtwork(imageName, int(side * ratio), colour));
  pixmap.setDevicePixelRatio(ratio);
  return QIcon(pixmap);
}

}  // namespace orvane::ui
