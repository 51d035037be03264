#pragma once
// A horizontal strip of buttons (the films, the tools, the saved edits, the export
// destinations): a factory makes the buttons and knows their size, button n sits at
// x = n x buttonWidth, y = 0 in a row that scrolls sideways (wheel, touchpad, a drag, the
// keyboard), and the strip keeps the selection, notes where each touch fell and scrolls
// the touched button towards the middle. What a tap means is the owner's: it listens to
// the strip's reports.
//
// Mouse and keys reach the same reports: a press is buttonPressed, a release over the
// button buttonClicked, a right-click or a 0.5 s hold buttonLongPressed. The strip is
// one focus stop; Left and Right move its keyboard cursor along the buttons (Home and
// End to the ends), Enter, Return or Space taps the button under the cursor.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "editor/StripGeometry.h"
#include "ui/kit/StripButton.h"
#include "ui/kit/ValueAnimation.h"

class QTimer;

namespace orvane::ui {

// Holds the look of one strip's buttons and makes them.
class StripButtonFactory {
 public:
  virtual ~StripButtonFactory() = default;
  virtual int buttonWidth() const = 0;
  virtual int buttonHeight() const = 0;
  // Button `index`, a child of `parent`; the strip places it, sizes it and sets its tag.
  virtual StripButton* makeButton(int index, QWidget* parent) = 0;
};

// Where the last touch fell (editor/StripGeometry.h).
using StripTouch = orvane::StripTouch;

class ButtonStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kScrollFeedMs = 150;
  static constexpr int kLongPressMs = 500;

  explicit ButtonStrip(QWidget* parent = nullptr);
  ~ButtonStrip() override;

  // Removes every button, then makes `count` with `factory`; the offset returns to 0 and
  // the touch bookkeeping starts again.
  void rebuild(StripButtonFactory& factory, int count);
  void removeAllButtons();
  int count() const { return int(buttons_.size()); }
  StripButton* button(int index) const;
  const std::vector<StripButton*>& buttons() const { return buttons_; }
  int buttonWidth() const { return buttonWidth_; }
  int buttonHeight() const { return buttonHeight_; }
  // count x buttonWidth by buttonHeight.
  QSize contentSize() const;

  // Selection: any number of buttons may be selected.
  void selectOnly(int index);  // -1 (or out of range) deselects every button
  void setButtonSelected(int index, bool selected);
  void deselectAll() { selectOnly(-1); }
  int selectedIndex() const;  // the first selected button, or -1

  // The horizontal content offset, kept between 0 and the largest offset that still fills
  // the strip (0 when everything fits).
  double contentOffset() const { return offset_; }
  double maximumContentOffset() const;
  void setContentOffset(double x);
  // Animated over `durationMs` (at once for 0); `done` runs when it ends.
  void animateContentOffset(double x, int durationMs, std::function<void()> done = {});
  bool isScrolling() const;
  void scrollToStart() { setContentOffset(0); }
  void scrollToEnd() { setContentOffset(maximumContentOffset()); }

  // The touch test at `x` in the strip's coordinates (every press runs it).
  void touchAt(double x);
  const StripTouch& touch() const { return touch_; }
  // The offset the scroll towards the middle goes to after the last touch.
  double scrollFeedOffset() const;
  // Scrolls there in 0.15 s; `done` runs at the end.
  void scrollFeed(std::function<void()> done = {});
  // How films and edits take a tap: after a touch the strip scrolls towards the middle and
  // `update` runs at the end of that scroll; with no touch yet it runs at once.
  void afterScrollFeed(std::function<void()> update);

  // The keyboard cursor: the button Enter taps (-1 when the strip is empty).
  int keyboardIndex() const { return cursor_; }
  void setKeyboardIndex(int index);
  // Presses and taps button `index` as a touch in its middle would.
  void tap(int index);

  // Behind the buttons; invalid (the default) leaves the strip transparent.
  void setBackgroundColor(const QColor& colour);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void buttonPressed(int index);
  void buttonClicked(int index);
  void buttonLongPressed(int index, const QPoint& globalPosition);
  void contentOffsetChanged(double offset);
  void keyboardIndexChanged(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeContent();
  void showCursor(bool shown);
  void bringIntoView(int index);
  void stopAnimation();
  // A left press at `x` (the strip's coordinates) on `button`, or beside the buttons.
  void beginPress(double x, const QPoint& global, StripButton* button);
  bool dragTo(double x);

  QWidget* content_;
  std::vector<StripButton*> buttons_;
  int buttonWidth_ = 0, buttonHeight_ = 0;
  double offset_ = 0;
  StripTouch touch_;
  int cursor_ = -1;
  bool cursorShown_ = false;
  QColor background_;
  ValueAnimation animation_;

  // A press that may turn into a drag of the row or a long press.
  QTimer* longPress_;
  QPointer<StripButton> pressedButton_;
  QPoint pressGlobal_;
  double pressX_ = 0, pressOffset_ = 0;
  bool pressing_ = false, dragging_ = false, pressConsumed_ = false;
};

}  // namespace orvane::ui
