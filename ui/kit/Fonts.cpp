/*
 * Builds a font from an exact name match, listing families in order of preference so that Qt takes
 * the first one installed.
 */
#include "ui/kit/Fonts.h"

#include <QStringList>

namespace orvane::ui {

QFont namedFont(const std::string& name, double size) {
  QFont font;
  if (name == "SourceSansPro-Regular" || name == "SourceSansPro-Light") {
    font.setFamilies({"Source Sans 3", "Source Sans Pro", "Open Sans", "DejaVu Sans", "Sans Serif"});
    font.setWeight(name == "SourceSansPro-Light" ? QFont::Light : QFont::Normal);
  } else {
    font.setFamilies({"Inter", "Roboto", "Open Sans", "DejaVu Sans", "Sans Serif"});
    font.setWeight(QFont::Light);
  }
  // The cast drops the fraction: 15.9 becomes 15 pixels.
  font.setPixelSize(static_cast<int>(size));
  return font;
}

}  // namespace orvane::ui
