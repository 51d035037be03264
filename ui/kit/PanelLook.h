#pragma once
// The look the editor's bottom panels share (the films, the adjustments, the saved edits
// and the export destinations), so that the four read as one: the panel grey under every
// strip, one title style for their carousels, one style for their buttons (quiet titles
// and drawings; the selected button on the active colour with white ones) and the same
// inks for the labels between them. The photo above is where the colour is.
#include <QFont>
#include <QImage>

#include "ui/kit/StripButton.h"

class QBoxLayout;
class QLabel;

namespace orvane::ui {

class CategoryCarousel;

// The panels' rhythm: each keeps its strip at its foot, so that the buttons stay where
// they are when the tabs switch panels, with its title row (or its sliders) right above.
constexpr int kPanelTitleHeight = 36;
// Makes `column` a panel's: what is added to it afterwards stands at the foot.
void setUpPanelColumn(QBoxLayout& column);

// The buttons of a strip with titles of `fontPixels` starting `titleTopMargin` down.
StripButtonStyle panelButtonStyle(double fontPixels, int titleTopMargin);

// A carousel's titles ("NEGATIVE", "MY EDITS", "EXPORT") and arrows; `compact` for the
// phone layout.
QFont panelTitleFont(bool compact);
void applyPanelLook(CategoryCarousel& carousel, bool compact);

// A label on a panel: `quiet` for what names or explains, else ink (a slider's value).
void applyPanelLook(QLabel& label, bool quiet = false);

// A drawing's coverage in one colour (the tools' and destinations' white artwork made
// quiet or white for the panel).
QImage tinted(QImage image, const QColor& colour);

}  // namespace orvane::ui
