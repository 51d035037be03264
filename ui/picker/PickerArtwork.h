#pragma once
// The picker's pictures and fonts: its SVG artwork drawn sharp for the screen, library
// bitmaps as Qt images, and the fonts of PickerSettings.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>

#include "platform/image/Bitmap.h"
#include "shell/ThemeManager.h"

namespace orvane::ui {

// The artwork `name` (an SVG of the resources) fitted into `size`, at the screen's ratio.
QPixmap pickerArtwork(const char* name, QSize size, qreal ratio);
// A library thumbnail ready to draw: premultiplied ARGB, so painting does not convert.
QImage imageFromBitmap(const img::Bitmap& bitmap);
QFont pickerFont(const Font& font);
QColor pickerColour(const Colour& colour);

}  // namespace orvane::ui
