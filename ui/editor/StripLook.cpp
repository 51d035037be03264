/*
 * Derives a strip button's style and its picture area from one size record.
 */
#include "ui/editor/StripLook.h"

#include "ui/kit/PanelLook.h"

namespace orvane::ui {

StripButtonStyle stripButtonStyle(const StripButtonSize& size) { return panelButtonStyle(size.fontSize, size.titleTopMargin); }

QRectF thumbnailArea(const StripButtonSize& size) {
  // Font size 10 and margin 30 give 30 + 24 + 4 = 58.
  const double top = size.titleTopMargin + 2.4 * size.fontSize + 4;
  return QRectF(8, top, size.buttonWidth - 16, size.buttonHeight - top - 6);
}

}  // namespace orvane::ui
