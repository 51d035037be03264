/*
 * Builds the about page: a close button above a scrolling text, with a footer below. The button
 * and the edge swipe both end in CloseButtonClick, which asks the window to take the page off. The
 * text's margins depend on the page's width, so they are set in resizeEvent and not in the
 * constructor.
 */
#include "ui/settings/AboutPage.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/kit/PageStack.h"
#include "ui/kit/PressableButton.h"
#include "ui/settings/EdgeSwipe.h"
#include "ui/settings/SvgImage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {

void InsetTextView::setInsets(const TextInsets& insets) {
  insets_ = insets;
  // Viewport margins are whole pixels, so fractions are cut off: 12.8 becomes 12. insets_ keeps
  // the exact values.
  setViewportMargins(int(insets.left), int(insets.top), int(insets.right), int(insets.bottom));
}

AboutPage::AboutPage(MainWindow& window, const QString& content, const QString& footerText, QWidget* parent)
    : QWidget(parent),
      window_(window),
      closeButton_(new PressableButton(this)),
      labelFooter_(new QLabel(footerText, this)),
      contentTextView_(new InsetTextView(this)) {
  setObjectName("aboutPage");
  closeButton_->setObjectName("aboutCloseButton");
  closeButton_->setAccessibleName("Back to the settings");
  closeButton_->setIcon(QIcon(svgImage("EditorGoHomeButton", devicePixelRatioF())));
  closeButton_->setIconSize(QSize(32, 32));
  closeButton_->setFixedSize(44, 44);
  closeButton_->setStyleSheet("QPushButton { border: none; background: transparent; }");
  labelFooter_->setObjectName("labelFooter");
  labelFooter_->setAlignment(Qt::AlignCenter);
  labelFooter_->setFont(qtFont(sharedThemeManager().GetWelcomeFont()));
  labelFooter_->setStyleSheet("color: #E6E3E5; letter-spacing: 4px;");
  contentTextView_->setObjectName("contentTextView");
  contentTextView_->setAccessibleName("About Orvane");
  contentTextView_->setFrameShape(QFrame::NoFrame);
  contentTextView_->setFont(qtFont(sharedThemeManager().GetSettingsFont()));
  contentTextView_->setStyleSheet("QTextBrowser { background: transparent; color: white; }");
  // The text in white over its whole length.
  contentTextView_->setPlainText(content);
  // Runs after setPlainText, because the format is merged into the characters present at that
  // moment; text set later would not be covered by this selection.
  QTextCursor all(contentTextView_->document());
  all.select(QTextCursor::Document);
  QTextCharFormat white;
  white.setForeground(Qt::white);
  all.mergeCharFormat(white);

  auto* top = new QHBoxLayout;
  top->addWidget(closeButton_);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addLayout(top);
  layout->addWidget(contentTextView_, 1);
  layout->addWidget(labelFooter_);

  // The button is dimmed to half while held and restored on release, apart from clicked, which
  // does the closing.
  connect(closeButton_, &QPushButton::pressed, this, [this] { closeButton_->setAlpha(0.5); });
  connect(closeButton_, &PressableButton::mouseButtonUp, this, [this] { closeButton_->setAlpha(1.0); });
  connect(closeButton_, &QPushButton::clicked, this, &AboutPage::CloseButtonClick);
  new EdgeSwipe(this, [this] { CloseButtonClick(); });
}

void AboutPage::CloseButtonClick() {
  // dismissTop acts on whatever page is on top, so a second click or swipe after this page has
  // lost that place must not reach it.
  if (window_.pages()->top() == this) window_.dismissTop();
}

// Every layout pass sets the insets of the layout in use and shows the text from its top.
void AboutPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The same width picks the layout and scales its insets, so the two cannot disagree after a
  // resize.
  contentTextView_->setInsets(AboutScreen::textInsets(layoutForWidth(width()), width()));
  contentTextView_->verticalScrollBar()->setValue(0);
  contentTextView_->horizontalScrollBar()->setValue(0);
}

void AboutPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The text view and the button have transparent backgrounds, so this fill is what shows behind
  // them.
  painter.fillRect(rect(), QColor("#2E3542"));
}

}  // namespace orvane::ui
