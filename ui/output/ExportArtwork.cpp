/*
 * Finds an SVG in the main bundle by name, without its extension, and builds an icon.
 */
#include "ui/output/ExportArtwork.h"

#include "platform/foundation/Bundle.h"

namespace orvane::ui {

QIcon exportArtwork(const char* name) {
  const auto path = foundation::Bundle::main().pathForResource(name, "svg");
  return path ? QIcon(QString::fromStdString(path->string())) : QIcon();
}

}  // namespace orvane::ui
