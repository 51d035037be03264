#pragma once
// The about page: the about text in a read-only text view over a dark ground, the footer
// and the button back to the settings. It closes with a reveal to the left (its button,
// Esc or a swipe from the left edge).
#include <QTextBrowser>
#include <QWidget>

#include "shell/AboutScreen.h"

class QLabel;

namespace orvane::ui {

class MainWindow;
class PressableButton;

// A text view whose text keeps insets from its edges.
class InsetTextView : public QTextBrowser {
  Q_OBJECT
 public:
  using QTextBrowser::QTextBrowser;
  void setInsets(const TextInsets& insets);
  TextInsets insets() const { return insets_; }

 private:
  TextInsets insets_;
};

class AboutPage : public QWidget {
  Q_OBJECT
 public:
  AboutPage(MainWindow& window, const QString& content, const QString& footerText, QWidget* parent = nullptr);

  void CloseButtonClick();
  InsetTextView* contentTextView() const { return contentTextView_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  MainWindow& window_;
  PressableButton* closeButton_;
  QLabel* labelFooter_;
  InsetTextView* contentTextView_;
};

}  // namespace orvane::ui
