#include "ui/editor/StripLook.h"

#include "ui/kit/Fonts.h"

namespace orvane::ui {

StripButtonStyle stripButtonStyle(const StripButtonSize& size) {
  StripButtonStyle style;
  style.font = namedFont("SourceSansPro-Regular", size.fontSize);
  style.titleTopMargin = size.titleTopMargin;
  style.selectedBackground = kStripActive;
  return style;
}

}  // namespace orvane::ui
