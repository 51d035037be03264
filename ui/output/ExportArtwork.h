#pragma once
// The export screens' artwork: the SVG images of the resources by their names, drawn
// sharp at any size by Qt's SVG icon engine.
#include <QIcon>

namespace orvane::ui {

QIcon exportArtwork(const char* name);  // a null icon when the resource is missing

}  // namespace orvane::ui
