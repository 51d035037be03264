#pragma once
// The export strip's state: one button per option of an export category, in catalogue
// order, each as wide and high as the device type asks and placed one after the other;
// the pressed look of the buttons (alpha 0.5 and selected while pressed), and the option
// name remembered on a release inside a button, which is what the strip tells its
// delegate.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/QELExportOption.h"

namespace orvane {

struct ExportButtonMetrics {
  double width = 0, height = 0, titleFontSize = 0;
};
// By device type: 0 is 99 x 100 (titles at 11), 1, 5 and 6 are 95 x 112 (12), 2 and
// every tablet 99 x 112 (13).
ExportButtonMetrics exportButtonMetrics(int deviceType);

struct ExportStripButton {
  QELExportOption qelExportOptionEntity;
  std::string exportOptionName;
  int tag = 0;  // its index
  double x = 0;
  double alpha = 1;
  bool selected = false;
};

class ExportStrip {
 public:
  // The category's options, earlier buttons removed; an absent category leaves none.
  void initScrollViewForCategory(const QELExportOptionContainer& container, std::int32_t category, int deviceType);

  const std::vector<ExportStripButton>& buttons() const { return buttons_; }
  ExportButtonMetrics metrics() const { return metrics_; }
  double contentWidth() const { return metrics_.width * double(buttons_.size()); }
  // The option name of the last release inside a button.
  const std::string& exportOptionName() const { return exportOptionName_; }

  void touchDown(int index);
  // Returns the option name to hand to the delegate.
  std::optional<std::string> touchUpInside(int index);
  void touchUpOutside(int index);
  // Any scrolling: every button back to alpha 1 and deselected.
  void scrolled();

 private:
  std::vector<ExportStripButton> buttons_;
  ExportButtonMetrics metrics_;
  std::string exportOptionName_;
};

}  // namespace orvane
