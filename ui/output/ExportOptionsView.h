#pragma once
// The Export Options panel over the editor: a dimmed layer with a dark card that slides
// in from the bottom. The card holds the date-stamp switch, the Photo and Video tabs,
// and each tab's group of option buttons (radio buttons with a tick) — the video group
// ends with the cinematic switch. It closes on its close button, a downward swipe over
// the card, a click on the dimmed area, or Esc. Its state is ExportOptionsPanel's.
#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "output/ExportOptionsPanel.h"
#include "ui/kit/ValueAnimation.h"

class QButtonGroup;
class QLabel;
class QScrollArea;

namespace orvane::ui {

class ToggleSwitch;

// One option of a group: its title in grey at an inset of 13 on black, and the tick
// "confirm-no-padding" at its right edge while it is the chosen one.
class QELExportOptionButton : public QAbstractButton {
  Q_OBJECT
 public:
  QELExportOptionButton(const ExportOptionRow& row, QWidget* parent);
  int tag() const { return tag_; }
  QSize sizeHint() const override { return {300, 55}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int tag_;
};

class ExportOptionsView : public QWidget {
  Q_OBJECT
 public:
  // Covers `editorMainView` (its parent) and follows its size.
  ExportOptionsView(ExportOptionsPanel& panel, QWidget* editorMainView);

  // Shows the stored state and slides the card in.
  void slideIn();
  // Slides the card out; `closed` is emitted when it has gone.
  void slideOut();
  bool isClosing() const { return closing_; }

  QWidget* content() const { return content_; }
  QELExportOptionButton* optionButton(const std::string& code) const;
  ToggleSwitch* dateStampSwitch() const { return dateStamp_; }
  ToggleSwitch* cinematicSwitch() const { return cinematic_; }
  QAbstractButton* photoTab() const { return photoTab_; }
  QAbstractButton* videoTab() const { return videoTab_; }
  QAbstractButton* closeButton() const { return close_; }
  QWidget* photoGroup() const { return photoGroup_; }
  QWidget* videoGroup() const { return videoGroup_; }

 signals:
  void closed();

 protected:
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* makeGroup(const std::vector<ExportOptionRow>& rows, QButtonGroup* group, bool withCinematic);
  void refresh();
  void placeContent();
  void animateSlide(double to, std::function<void()> done);

  ExportOptionsPanel& panel_;
  QWidget* content_;
  QScrollArea* scroll_;
  QAbstractButton* close_;
  ToggleSwitch* dateStamp_;
  ToggleSwitch* cinematic_ = nullptr;
  QAbstractButton* photoTab_;
  QAbstractButton* videoTab_;
  QWidget* photoGroup_;
  QWidget* videoGroup_;
  QButtonGroup* photoButtons_;
  QButtonGroup* videoButtons_;
  std::map<std::string, QELExportOptionButton*> buttons_;
  double shown_ = 0;  // 0 below the bottom edge, 1 in place
  bool closing_ = false;
  ValueAnimation slide_;
  // A press on the card that may become a downward swipe.
  std::optional<QPoint> swipeFrom_;
};

}  // namespace orvane::ui
