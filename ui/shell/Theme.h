#pragma once
// The theme's values as Qt colours and fonts. The named fonts map to families installed
// from Debian packages, falling back to the system sans.
#include <QColor>
#include <QFont>

#include "shell/ThemeManager.h"

namespace orvane::ui {

QColor qtColour(const Colour& colour);
// The named fonts as the kit maps them (ui/kit/Fonts.h).
QFont qtFont(const Font& font);
QFont qtFont(const std::string& name, double size);

}  // namespace orvane::ui
