#pragma once
// The artwork of these screens: SVG resources drawn at their own size in points, sharp on
// the screen's pixels.
#include <QPixmap>
#include <QSizeF>

namespace orvane::ui {

QSizeF svgImageSize(const char* name);  // empty when the resource is missing
QPixmap svgImage(const char* name, qreal devicePixelRatio, QSizeF size = {});

}  // namespace orvane::ui
