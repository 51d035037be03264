#include "ui/shell/ShortcutsDialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>

#include "shell/KeyboardShortcuts.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

QString listHtml() {
  const ThemeColours& c = themeColours();
  QString html = QString("<table cellspacing='0' cellpadding='3' style='color: %1;'>").arg(cssColour(c.ink));
  bool first = true;
  for (const ShortcutGroup& group : keyboardShortcuts()) {
    html += QString("<tr><td colspan='2' style='padding-top: %1px; color: %2; letter-spacing: 1px;'>%3</td></tr>")
                .arg(first ? 0 : 14)
                .arg(cssColour(c.active), QString::fromStdString(group.title).toUpper().toHtmlEscaped());
    for (const ShortcutKey& key : group.keys)
      html += QString("<tr><td style='padding-right: 18px; white-space: nowrap;'><b>%1</b></td><td>%2</td></tr>")
                  .arg(QString::fromStdString(key.keys).toHtmlEscaped(),
                       QString::fromStdString(key.action).toHtmlEscaped());
    first = false;
  }
  return html + "</table>";
}

}  // namespace

ShortcutsDialog::ShortcutsDialog(QWidget* parent) : QDialog(parent), list_(new QLabel) {
  setObjectName("shortcutsDialog");
  setWindowTitle("Keyboard shortcuts");
  setAttribute(Qt::WA_DeleteOnClose);
  list_->setObjectName("shortcutsList");
  list_->setTextFormat(Qt::RichText);
  list_->setText(listHtml());
  list_->setFont(qtFont("SourceSansPro-Regular", 14));
  list_->setContentsMargins(20, 16, 20, 16);
  list_->setAccessibleName("Keyboard shortcuts");
  auto* scroll = new QScrollArea;
  scroll->setWidget(list_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 12, 12);
  column->addWidget(scroll, 1);
  column->addWidget(buttons);
  setStyleSheet(QString("QDialog, QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                    .arg(cssColour(themeColours().panel)));
}

QString ShortcutsDialog::listText() const { return list_->text(); }

void ShortcutsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // As tall as the list, but never taller than the window it is over.
  const int wanted = list_->sizeHint().height() + 60;
  const int room = parentWidget() ? parentWidget()->window()->height() - 40 : wanted;
  resize(list_->sizeHint().width() + 40, std::max(200, std::min(wanted, room)));
}

}  // namespace orvane::ui
