#pragma once
// The export strip (the share panel of the editor): the category's title, "EXPORT", over
// one button per destination of the export catalogue's category 0, each showing its
// option name over the option's picture, sized by the device type. A release on a
// button tells the delegate the option name; the strip's rules are ExportStrip's.
#include <QWidget>
#include <functional>
#include <string>

#include "catalog/QELExportOption.h"
#include "output/ExportStrip.h"

namespace orvane::ui {

class ButtonStrip;
class CategoryCarousel;

class QELExportOptionsScrollView : public QWidget {
  Q_OBJECT
 public:
  explicit QELExportOptionsScrollView(QWidget* parent = nullptr);
  ~QELExportOptionsScrollView() override;

  // The buttons of `category`; built again when the window's device type changes.
  void initScrollViewForCategory(const QELExportOptionContainer& container, std::int32_t category);
  void setExportOptionClicked(std::function<void(const std::string& optionName)> clicked) { clicked_ = std::move(clicked); }

  const ExportStrip& state() const { return strip_; }
  ButtonStrip* buttonStrip() const { return buttons_; }
  CategoryCarousel* carousel() const { return carousel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  ExportStrip strip_;
  QELExportOptionContainer container_;
  std::int32_t category_ = 0;
  int deviceType_ = -1;
  CategoryCarousel* carousel_;
  ButtonStrip* buttons_;
  std::function<void(const std::string&)> clicked_;
};

}  // namespace orvane::ui
