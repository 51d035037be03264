#pragma once
// The theme's values as Qt colours and fonts. The named fonts map to families installed
// from Debian packages, falling back to the system sans.
#include <QColor>
#include <QFont>

#include "shell/ThemeManager.h"

namespace orvane::ui {

QColor qtColour(const Colour& colour);
// The product's font names mapped to families installed from Debian packages, falling
// back to the system sans: "SourceSansPro-Regular" and "SourceSansPro-Light" are Adobe's
// Source Sans when installed, else a humanist sans of the same build (Open Sans);
// "Helvetica-Light" and any other name a light grotesque (Inter Light).
QFont qtFont(const Font& font);
QFont qtFont(const std::string& name, double size);

// The colours the screens draw with: the theme's panel grey and active colour, and the
// quiet neutrals that go with them, so that the photo carries the colour. Every panel of
// the editor is the panel grey; what is selected or on is the active colour with its
// text and drawings in `onActive`; everything else is ink on the grey.
struct ThemeColours {
  QColor panel;     // the panels and bars ("#E6E3E5")
  QColor active;    // what is selected, on or focused ("#4F5B6E")
  QColor onActive;  // text and drawings on the active colour
  QColor ink;       // titles, values, labels
  QColor quietInk;  // what is not selected: the buttons' titles and drawings, a slider's name
  QColor faintInk;  // what is disabled or only hinted at
  QColor hairline;  // rules, an empty track, a switch that is off
  QColor photoGround;  // behind the photo ("#C5C3C4")
};
const ThemeColours& themeColours();

// A colour as a style sheet writes it ("#2E3542", or rgba() when not opaque).
QString cssColour(const QColor& colour);

}  // namespace orvane::ui
