/*
 * Loads SVG resources from the main bundle by name, reporting their natural size or rasterising
 * them; each call parses the file anew, and a missing one gives an empty result.
 */
#include "ui/settings/SvgImage.h"

#include <QPainter>
#include <QSvgRenderer>

#include "platform/foundation/Bundle.h"

namespace orvane::ui {
namespace {

QString resourcePath(const char* name) {
  const auto path = foundation::Bundle::main().pathForResource(name, "svg");
  return path ? QString::fromStdString(path->string()) : QString();
}

}  // namespace

QSizeF svgImageSize(const char* name) {
  QSvgRenderer renderer(resourcePath(name));
  return renderer.isValid() ? QSizeF(renderer.defaultSize()) : QSizeF();
}

QPixmap svgImage(const char* name, qreal devicePixelRatio, QSizeF size) {
  QSvgRenderer renderer(resourcePath(name));
  if (!renderer.isValid()) return {};
  if (size.isEmpty()) size = renderer.defaultSize();
  // Pixels are points times the ratio, while painting stays in points: 100 x 50 at ratio 2 makes a
  // 200 x 100 pixmap.
  QPixmap pixmap((size * devicePixelRatio).toSize());
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), size));
  return pixmap;
}

}  // namespace orvane::ui
