#pragma once
// The editor strips' buttons in the panels' look (ui/kit/PanelLook.h), at a size of the
// strips' rows, and where the film and edit buttons show their picture.
#include <QRectF>

#include "editor/StripButtonSizes.h"
#include "ui/kit/StripButton.h"

namespace orvane::ui {

StripButtonStyle stripButtonStyle(const StripButtonSize& size);

// A film's or an edit's picture of the photo: under its title (two lines at most), the
// rest of the button.
QRectF thumbnailArea(const StripButtonSize& size);

}  // namespace orvane::ui
