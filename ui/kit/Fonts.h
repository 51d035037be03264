#pragma once
// The product's font names mapped to families installed from Debian packages, falling
// back to the system sans: "SourceSansPro-Regular" and "SourceSansPro-Light" are Adobe's
// Source Sans when installed, else a humanist sans of the same build (Open Sans);
// "Helvetica-Light" and any other name a light grotesque (Inter Light).
#include <QFont>
#include <string>

namespace orvane::ui {

QFont namedFont(const std::string& name, double pixelSize);

}  // namespace orvane::ui
