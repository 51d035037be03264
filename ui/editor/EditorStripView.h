#pragma once
// What the film and tool strips share: the kit's button strip on the panel's grey, at
// the button size of the layout in use; a new size builds the buttons again where the
// strip was scrolled to.
#include <QWidget>

#include "editor/StripButtonSizes.h"
#include "ui/kit/ButtonStrip.h"

namespace orvane::ui {

class EditorStripView : public QWidget {
  Q_OBJECT
 public:
  EditorStripView(const QString& stripName, const QString& accessibleName, StripButtonSize size, QWidget* parent);

  void setButtonSize(const StripButtonSize& size);
  const StripButtonSize& buttonSize() const { return size_; }
  // Builds the buttons from the strip's state.
  virtual void reloadButtons() = 0;

  ButtonStrip* strip() const { return strip_; }
  QSize sizeHint() const override;
  // One button wide at the least: the strip scrolls.
  QSize minimumSizeHint() const override { return {size_.buttonWidth, size_.buttonHeight}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The strip's top inside the view (moved while it slides out of sight).
  void setStripTop(double top);
  double stripTop() const { return top_; }

  ButtonStrip* strip_;
  StripButtonSize size_;

 private:
  void placeStrip();
  double top_ = 0;
};

}  // namespace orvane::ui
