#include "ui/shell/Theme.h"

#include "ui/kit/Fonts.h"

namespace orvane::ui {

QColor qtColour(const Colour& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

QFont qtFont(const std::string& name, double size) { return namedFont(name, size); }

QFont qtFont(const Font& font) { return qtFont(font.name, font.size); }

}  // namespace orvane::ui
