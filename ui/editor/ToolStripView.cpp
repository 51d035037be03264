/*
 * Builds the row of tool buttons from the model and keeps their marks in step with it.
 * reloadButtons() makes the buttons anew through a factory, while syncButtons() updates selection
 * and change dots on the existing ones. Buttons and model entries are matched by index alone, so a
 * change in the number or order of entries needs a reload first.
 */
#include "ui/editor/ToolStripView.h"

#include "ui/editor/StripArtwork.h"
#include "ui/editor/StripLook.h"

namespace orvane::ui {
namespace {

// Holds the model by reference and lives for one rebuild, on the stack of reloadButtons().
class ToolButtonFactory final : public StripButtonFactory {
 public:
  ToolButtonFactory(const QELToolScrollView& model, const StripButtonSize& size, qreal pixelRatio)
      : model_(model), size_(size), ratio_(pixelRatio) {}
  int buttonWidth() const override { return size_.buttonWidth; }
  int buttonHeight() const override { return size_.buttonHeight; }
  StripButton* makeButton(int index, QWidget* parent) override {
    const QELToolButton& entry = model_.buttons()[std::size_t(index)];
    // An entry without a tool still gets its button, with the name and marks but no drawing.
    const QELTool* tool = model_.toolOf(entry);
    auto* b = new StripButton(parent);
    b->setObjectName(QString("tool:%1").arg(QString::fromStdString(entry.toolName)));
    StripButtonStyle style = stripButtonStyle(size_);
    b->setStripStyle(style);
    b->setText(QString::fromStdString(entry.toolName));
    b->setAccessibleName(QString("Tool %1").arg(QString::fromStdString(entry.toolName)));
    // The drawing between the change dot and the title.
    const double top = 22, side = size_.titleTopMargin - top - 6;
    // A square centred across the button: title margin 60 and width 80 give a side of 60 - 22 - 6
    // = 32 at x = 24.
    const QRectF area((size_.buttonWidth - side) / 2, top, side, side);
    if (tool) {
      const int pixels = int(side * ratio_);
      const bool small = size_.smallImages;
      QImage plain = tintedArtwork(small ? tool->backgroundImageDeselected5 : tool->backgroundImageDeselected, pixels,
                                   style.titleColor);
      QImage selected = tintedArtwork(small ? tool->backgroundImageSelected5 : tool->backgroundImageSelected, pixels,
                                      style.selectedTitleColor);
      // Without the ratio the images would count as one point per pixel and lose their sharpness
      // when fitted to the area.
      plain.setDevicePixelRatio(ratio_);
      selected.setDevicePixelRatio(ratio_);
      b->setPicture(plain, area, selected);
      b->setPictureCornerRadius(0);
    }
    b->setMark(10, 5);
    b->setSelected(entry.selected);
    b->setMarkVisible(entry.changed);
    return b;
  }

 private:
  const QELToolScrollView& model_;
  StripButtonSize size_;
  qreal ratio_;
};

}  // namespace

ToolStripView::ToolStripView(QELToolScrollView& model, QWidget* parent)
    : EditorStripView("toolStrip", "Adjustment tools", toolButtonSize(1, false), parent), model_(model) {
  setObjectName("QELToolScrollView");
  connect(strip_, &ButtonStrip::buttonClicked, this, [this](int index) {
    if (onToolClicked) onToolClicked(index);
  });
}

void ToolStripView::reloadButtons() {
  // The pixel ratio is read at each reload, so a move to a screen with another ratio shows in the
  // drawings after the next one.
  ToolButtonFactory factory(model_, size_, devicePixelRatioF());
  strip_->rebuild(factory, int(model_.buttons().size()));
}

void ToolStripView::syncButtons() {
  const auto& buttons = model_.buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (StripButton* b = strip_->button(int(i))) {
      b->setSelected(buttons[i].selected);
      b->setMarkVisible(buttons[i].changed);
    }
}

}  // namespace orvane::ui
