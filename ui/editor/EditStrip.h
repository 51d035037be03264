#pragma once
// The edit strip's row of entries: the new-edit entry first, then the saved edits in
// order, each button at n x its width. It scrolls sideways (wheel, touchpad, arrow keys
// between its buttons) and brings a tapped entry towards the middle.
#include <QScrollArea>
#include <functional>
#include <vector>

#include "catalog/QELEdit.h"
#include "editor/EditStripSelection.h"

class QHBoxLayout;
class QPropertyAnimation;

namespace orvane::ui {

class EditButton;

class EditStrip : public QScrollArea {
  Q_OBJECT
 public:
  explicit EditStrip(QWidget* parent = nullptr);

  // Rebuilds the buttons for `entries` (font in pixels for the layout) and scrolls.
  void rebuild(const std::vector<QELEdit>& entries, int fontPixels, const EditStripSelection& selection,
               StripScroll scroll);
  void highlight(const EditStripSelection& selection, bool scrollToEndWhenWider);
  const std::vector<EditButton*>& buttons() const { return buttons_; }
  EditButton* buttonFor(const std::string& uuid) const;
  bool isWiderThanItsFrame() const;

  static void setAnimationsEnabled(bool enabled);

 signals:
  void entryClicked(const QELEdit& entry);
  void menuRequested(const QELEdit& entry, const QPoint& globalPosition);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scrollTowardsMiddle(EditButton* button);
  void scrollTo(int x, bool animated);
  void setTabStop(EditButton* button);

  QWidget* row_;
  QHBoxLayout* rowLayout_;
  std::vector<EditButton*> buttons_;
  QPropertyAnimation* scroll_;
};

}  // namespace orvane::ui
