/*
 * Fills a row of buttons from the first catalogue entry of the wanted category and tracks touches
 * on them by index. initScrollViewForCategory must run first, as the touch methods ignore an index
 * outside the current buttons. A release inside stores the option name, which outlives a later
 * refill.
 */
#include "output/ExportStrip.h"

namespace orvane {

ExportButtonMetrics exportButtonMetrics(int deviceType) {
  switch (deviceType) {
    case 0: return {99, 100, 11};
    case 1:
    case 5:
    case 6: return {95, 112, 12};
    default: return {99, 112, 13};
  }
}

void ExportStrip::initScrollViewForCategory(const QELExportOptionContainer& container, std::int32_t category,
                                            int deviceType) {
  buttons_.clear();
  metrics_ = exportButtonMetrics(deviceType);
  for (const QELExportCategory& c : container.qelExportCategories) {
    if (c.exportCategory != category) continue;
    for (const QELExportOption& option : c.qelExportOptions) {
      ExportStripButton button;
      button.qelExportOptionEntity = option;
      button.exportOptionName = option.optionName;
      // Taken before the push, so it equals the button's index: the third button gets tag 2 and,
      // at width 95, x = 190.
      button.tag = int(buttons_.size());
      button.x = button.tag * metrics_.width;
      buttons_.push_back(std::move(button));
    }
    // Only the first entry with this category counts; a later one with the same number is ignored.
    break;
  }
}

void ExportStrip::touchDown(int index) {
  if (index < 0 || index >= int(buttons_.size())) return;
  buttons_[std::size_t(index)].alpha = 0.5;
  buttons_[std::size_t(index)].selected = true;
}

std::optional<std::string> ExportStrip::touchUpInside(int index) {
  if (index < 0 || index >= int(buttons_.size())) return std::nullopt;
  // Selection is cleared on the whole strip, while alpha is restored only on the released button.
  for (ExportStripButton& b : buttons_) b.selected = false;
  buttons_[std::size_t(index)].alpha = 1;
  exportOptionName_ = buttons_[std::size_t(index)].exportOptionName;
  return exportOptionName_;
}

void ExportStrip::touchUpOutside(int index) {
  if (index >= 0 && index < int(buttons_.size())) buttons_[std::size_t(index)].alpha = 1;
}

void ExportStrip::scrolled() {
  for (ExportStripButton& b : buttons_) {
    b.alpha = 1;
    b.selected = false;
  }
}

}  // namespace orvane
