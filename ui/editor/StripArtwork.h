#pragma once
// The editor's drawings: the tools' by the catalogue's image names (a tool's "-selected"
// and "-small" images are its one drawing in another colour), the dice, the edit panel's
// file buttons and the close cross, drawn from the SVG resources at a size in pixels and
// in one colour.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <string>

namespace orvane::ui {

// The drawing the image name stands for ("tool-grain-selected" -> "tool-grain").
std::string artworkNameFor(const std::string& imageName);
// Empty when there is no such drawing.
QImage tintedArtwork(const std::string& imageName, int sidePixels, const QColor& colour);
// The drawing as an icon `side` points across, sharp at `ratio` pixels a point.
QIcon tintedArtworkIcon(const std::string& imageName, int side, const QColor& colour, qreal ratio);

}  // namespace orvane::ui
