/*
 * Lets the user type an edit's name and hands it on once it is usable. The field checks typed
 * keys, pasted text and input method commits with accepts before they reach the document, and
 * beeps when one is refused. Each change of the text then updates the counter and the Save button.
 * Return and Save both end in confirm, which emits the name; Cancel and Escape both emit
 * cancelled.
 */
#include "ui/editor/EditNameDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

#include "editor/EditNameRules.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

QString counter(std::size_t count) { return QString::fromStdString(editNameCounter(count)); }

// The pair is replaced first: "a\r\nb" becomes "a\nb", while replacing '\r' on its own first would
// leave two line breaks.
QString plainLines(QString text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  text.replace(QChar::ParagraphSeparator, '\n');
  text.replace(QChar::LineSeparator, '\n');
  return text;
}

}  // namespace

EditNameField::EditNameField(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("editNameField");
  setAccessibleName("Edit name");
  // Tab goes on to the buttons instead of being typed into the name.
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool EditNameField::accepts(const QString& replacement) const {
  // The new text takes the place of the selection, so its length is counted off. Qt marks a line
  // break in selectedText with one separator character, so the length agrees with that of
  // toPlainText.
  const std::size_t replaced = std::size_t(textCursor().selectedText().size());
  return shouldChangeText(toPlainText().toStdU16String(), replaced, plainLines(replacement).toStdU16String());
}

void EditNameField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // The return key never breaks the line: it saves.
    event->accept();
    return emit returnPressed();
  }
  const QString typed = event->text();
  // Only printable text is checked here. Backspace, arrows and Ctrl shortcuts pass to the base
  // class, and a paste comes back through insertFromMimeData.
  const bool inserts = !typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier);
  if (inserts && !accepts(typed)) {
    event->accept();
    return QApplication::beep();
  }
  QPlainTextEdit::keyPressEvent(event);
}

void EditNameField::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  const QString text = plainLines(source->text());
  // A paste is taken whole or not at all; it is never cut to fit.
  if (!accepts(text)) return QApplication::beep();
  textCursor().insertText(text);
}

void EditNameField::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && !accepts(event->commitString())) {
    // The refused commit is replaced by an event with the same preedit text and attributes but
    // nothing to commit, so the base class still keeps its composition state up to date.
    QInputMethodEvent refused(event->preeditString(), event->attributes());
    QApplication::beep();
    return QPlainTextEdit::inputMethodEvent(&refused);
  }
  QPlainTextEdit::inputMethodEvent(event);
}

EditNameDialog::EditNameDialog(QWidget* page) : EditOverlay(page) {
  setObjectName("editDialog");
  card()->setAccessibleName("Edit name dialog");
  title_ = new QLabel(card());
  title_->setObjectName("editDialogTitle");
  title_->setFont(qtFont("SourceSansPro-Regular", 20));
  title_->setStyleSheet("color: #FFFFFF;");
  field_ = new EditNameField(card());
  field_->setFont(qtFont("SourceSansPro-Regular", 18));
  // Three line heights plus 24 for border and padding: a line spacing of 23 gives 69 + 24 = 93.
  // With both scroll bars off, further lines come into view as the cursor moves.
  field_->setFixedSize(300, 6 * QFontMetrics(field_->font()).lineSpacing() / 2 + 24);
  field_->setStyleSheet("QPlainTextEdit { background: #1E1F22; color: #FFFFFF; border: 1px solid #4F5B6E;"
                        " border-radius: 8px; padding: 6px; selection-background-color: #4F5B6E; }");
  field_->setPlaceholderText("Name of the edit");
  counter_ = new QLabel(card());
  counter_->setObjectName("editDialogCounter");
  counter_->setAccessibleName("Characters used");
  counter_->setFont(qtFont("SourceSansPro-Regular", 14));
  counter_->setStyleSheet("color: #A9ADB5;");
  counter_->setAlignment(Qt::AlignRight);
  cancel_ = new QPushButton("Cancel", card());
  cancel_->setObjectName("NewEditCloseButton");
  cancel_->setAccessibleName("Cancel");
  save_ = new QPushButton("Save", card());
  save_->setObjectName("NewEditConfirmButton");
  save_->setAccessibleName("Save the edit");
  for (QPushButton* b : {cancel_, save_}) {
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(qtFont("SourceSansPro-Regular", 17));
    b->setMinimumSize(110, 38);
  }
  cancel_->setStyleSheet("QPushButton { color: #D4D4D4; background: transparent; border: 1px solid #55585F;"
                         " border-radius: 8px; } QPushButton:focus { border-color: #A9ADB5; }");
  save_->setStyleSheet("QPushButton { color: #FFFFFF; background: #4F5B6E; border: none; border-radius: 8px; }"
                       "QPushButton:focus { border: 1px solid #FFFFFF; }"
                       "QPushButton:disabled { color: #8C9098; background: #3A3E46; }");

  auto* column = new QVBoxLayout(card());
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(10);
  column->addWidget(title_);
  column->addWidget(field_);
  column->addWidget(counter_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(save_);
  column->addLayout(buttons);

  // While typing, the count is the plain length with each line break as one: "ab\ncd" counts 5.
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    updateCounter(field_->toPlainText().size());
    save_->setEnabled(isUsableEditName(text().toStdU16String()));
  });
  connect(field_, &EditNameField::returnPressed, this, &EditNameDialog::confirm);
  connect(save_, &QPushButton::clicked, this, &EditNameDialog::confirm);
  connect(cancel_, &QPushButton::clicked, this, &EditNameDialog::cancelled);
  connect(this, &EditOverlay::escapePressed, this, &EditNameDialog::cancelled);
}

void EditNameDialog::openFor(const QString& text, bool renaming) {
  title_->setText(renaming ? "Rename edit" : "New edit");
  // This fires textChanged, which sets the counter to the plain length. The opening count below
  // must therefore come after it, and it lasts until the next change of the text.
  field_->setPlainText(text);
  // Typing continues after the present name.
  field_->moveCursor(QTextCursor::End);
  save_->setEnabled(isUsableEditName(text.toStdU16String()));
  // As the text entry comes up it counts the last line, and nine for every line above.
  updateCounter(int(GetCurrentCharCount(text.toStdU16String())));
  open(field_);
}

QString EditNameDialog::text() const { return field_->toPlainText(); }
QString EditNameDialog::counterText() const { return counter_->text(); }

// A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
// number.
void EditNameDialog::updateCounter(int count) { counter_->setText(counter(std::size_t(std::max(0, count)))); }

void EditNameDialog::confirm() {
  // Return gets here even while Save is disabled, so the button's state is checked again. An
  // unusable name only beeps, and the dialog stays as it is.
  if (!save_->isEnabled()) return QApplication::beep();
  emit confirmed(text());
}

}  // namespace orvane::ui
