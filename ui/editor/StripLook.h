#pragma once
// The look the editor's strips share: a dark band under the light panels, so that the
// films' pictures and the tools' drawings stand out and the titles keep their grey and
// white; the active colour behind the selected button.
#include <QColor>

#include "editor/StripButtonSizes.h"
#include "ui/kit/StripButton.h"

namespace orvane::ui {

inline const QColor kStripBand = QColor::fromRgbF(0.137f, 0.137f, 0.122f);
inline const QColor kStripActive = QColor("#4F5B6E");

// The buttons' style for a size of the strip's rows.
StripButtonStyle stripButtonStyle(const StripButtonSize& size);

}  // namespace orvane::ui
