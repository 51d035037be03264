/*
 * Turns theme colours and named fonts into Qt values, picking a fallback family list and weight by
 * exact font name.
 */
#include "ui/shell/Theme.h"

#include <QStringList>

namespace orvane::ui {

QColor qtColour(const Colour& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

QFont qtFont(const std::string& name, double size) {
  QFont font;
  if (name == "SourceSansPro-Regular") {
    font.setFamilies({"Source Sans 3", "Source Sans Pro", "Open Sans", "DejaVu Sans", "Sans Serif"});
    font.setWeight(QFont::Normal);
  } else {
    // Every other name, even a misspelt one, gets this light weight.
    font.setFamilies({"Inter", "Roboto", "Open Sans", "DejaVu Sans", "Sans Serif"});
    font.setWeight(QFont::Light);
  }
  // The cast drops the fraction, so 13.7 becomes 13 pixels.
  font.setPixelSize(static_cast<int>(size));
  return font;
}

QFont qtFont(const Font& font) { return qtFont(font.name, font.size); }

}  // namespace orvane::ui
