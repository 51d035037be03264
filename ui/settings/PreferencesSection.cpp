/*
 * Builds the preference fields and ties them to the store. A finished text edit or a new thread
 * count is compared with the stored value and, if it differs, goes to the matching setter, whose
 * answer report() shows. A refusal comes back as text and makes report() call refresh(), which
 * loads the fields from the store again. refresh() blocks the fields' signals meanwhile, so that
 * loading is not taken for an edit.
 */
#include "ui/settings/PreferencesSection.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "catalog/UserDefaultsManager.h"
#include "platform/image/RenderThreads.h"
#include "shell/AppPreferences.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QPushButton* chooseButton(QWidget* parent, const QString& name) {
  auto* button = new QPushButton("Choose…", parent);
  button->setObjectName(name);
  // Both buttons show the same text, so the accessible name is what tells them apart. It follows
  // from the object name: any name but chooseLibraryButton is announced as the log file's.
  button->setAccessibleName(name == "chooseLibraryButton" ? "Choose the photo library folder" : "Choose the log file");
  return button;
}

}  // namespace

PreferencesSection::PreferencesSection(prefs::PreferencesStore& store, QWidget* parent)
    : QWidget(parent),
      store_(store),
      server_(new QLineEdit(this)),
      account_(new QLabel(this)),
      library_(new QLineEdit(this)),
      threads_(new QSpinBox(this)),
      log_(new QLineEdit(this)),
      lens_(new QCheckBox("Correct the lens of RAW photos", this)),
      message_(new QLabel(this)) {
  setObjectName("preferencesSection");
  server_->setObjectName("syncServerField");
  server_->setAccessibleName("Sync server address");
  account_->setObjectName("accountLabel");
  account_->setWordWrap(true);
  library_->setObjectName("photoLibraryField");
  library_->setAccessibleName("Photo library folder");
  threads_->setObjectName("renderThreadsField");
  threads_->setAccessibleName("Render threads");
  // A spin box shows its special text at its minimum, so a stored 0 reads as "Automatic" and the
  // numbers from 1 up to the available count show as they are.
  threads_->setRange(0, img::availableRenderThreads());
  threads_->setSpecialValueText("Automatic");
  log_->setObjectName("diagnosticsLogField");
  log_->setAccessibleName("Diagnostics log file");
  lens_->setObjectName("lensCorrectionsSwitch");
  message_->setObjectName("preferencesMessage");
  message_->setWordWrap(true);
  message_->setStyleSheet("color: #4F5B6E;");
  // A value that cannot be changed here looks like text, not like a field.
  setStyleSheet("QLineEdit[readOnly=\"true\"] { color: #4F5B6E; background: transparent; border: none; }");

  auto* heading = new QLabel("PREFERENCES", this);
  heading->setFont(qtFont(sharedThemeManager().GetSettingsFont()));
  auto* libraryRow = new QWidget(this);
  auto* libraryLine = new QHBoxLayout(libraryRow);
  libraryLine->setContentsMargins(0, 0, 0, 0);
  libraryLine->addWidget(library_, 1);
  QPushButton* chooseLibrary = chooseButton(libraryRow, "chooseLibraryButton");
  libraryLine->addWidget(chooseLibrary);
  auto* logRow = new QWidget(this);
  auto* logLine = new QHBoxLayout(logRow);
  logLine->setContentsMargins(0, 0, 0, 0);
  logLine->addWidget(log_, 1);
  QPushButton* chooseLog = chooseButton(logRow, "chooseLogButton");
  logLine->addWidget(chooseLog);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 8, 4, 8);
  layout->setSpacing(10);
  layout->addWidget(heading);
  layout->addWidget(row("Sync server", server_, "", &serverHint_));
  layout->addWidget(row("Account", account_, "There is no sign-out: deleting the account is the way out."));
  layout->addWidget(row("Photo library folder", libraryRow, "Takes effect at the next start."));
  layout->addWidget(row("Render threads", threads_, "Takes effect with the next render."));
  layout->addWidget(row("Diagnostics log", logRow, "New log lines go there at once."));
  layout->addWidget(row("RAW development", lens_, "Used for the next RAW photo you open."));
  layout->addWidget(message_);
  layout->addStretch(1);

  // This has to come after the rows are built: refresh() writes to serverHint_, which is null
  // until row() fills it in.
  refresh();
  connect(server_, &QLineEdit::editingFinished, this, [this] {
    // editingFinished can come from Return or a loss of focus with nothing new typed, so an
    // address equal to the stored one ends here without a message. The field is trimmed for the
    // comparison, so spaces around the address do not count as a change.
    if (server_->isReadOnly() || q(AppPreferences::syncServerAddress(store_)) == server_->text().trimmed()) return;
    report(AppPreferences::setSyncServerAddress(server_->text().toStdString(), store_), "The sync server is stored.");
  });
  connect(library_, &QLineEdit::editingFinished, this, [this] {
    if (q(AppPreferences::photoLibraryRoot(store_, "").string()) == library_->text().trimmed()) return;
    report(AppPreferences::setPhotoLibraryFolder(library_->text().toStdString(), store_),
           "The photo library folder is stored; it takes effect at the next start.");
  });
  connect(chooseLibrary, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, "Photo library folder", library_->text());
    // A cancelled dialog returns an empty string and leaves the field and the store as they were.
    if (folder.isEmpty()) return;
    library_->setText(folder);
    // setText() does not emit editingFinished, so it is emitted by hand; the chosen folder then
    // takes the same path of comparison, storing and report as a typed one.
    emit library_->editingFinished();
  });
  connect(threads_, &QSpinBox::valueChanged, this, [this](int threads) {
    // The spin box reports while digits are typed: where the range allows 12, typing it stores 1
    // first and then 12.
    if (threads == AppPreferences::renderThreads(store_)) return;
    report(AppPreferences::setRenderThreads(threads, store_), "The render threads are stored and in use.");
  });
  connect(log_, &QLineEdit::editingFinished, this, [this] {
    if (q(AppPreferences::diagnosticsLogFile(store_).string()) == log_->text().trimmed()) return;
    report(AppPreferences::setDiagnosticsLogFile(log_->text().toStdString(), store_),
           "The diagnostics log is written there from now on.");
  });
  connect(chooseLog, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getSaveFileName(this, "Diagnostics log", log_->text());
    if (file.isEmpty()) return;
    log_->setText(file);
    // As with the library folder, this sends the chosen file through the handler for typed text.
    emit log_->editingFinished();
  });
  connect(lens_, &QCheckBox::toggled, this, [this](bool corrected) {
    UserDefaultsManager::SaveRawLensCorrections(corrected, store_);
    // Saving the switch gives no answer to pass on, so nullopt takes report() straight to the done
    // text.
    report(std::nullopt, "Stored: used for the next RAW photo you open.");
  });
}

// Stacks a title, the field and a small note in one box. The layout moves the field into that box,
// which then owns it. A caller that must change the note later passes `hint` to receive its label,
// as the server row does.
QWidget* PreferencesSection::row(const QString& label, QWidget* field, const QString& note, QLabel** hint) {
  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* title = new QLabel(label, box);
  title->setBuddy(field);
  auto* noteLabel = new QLabel(note, box);
  noteLabel->setWordWrap(true);
  noteLabel->setStyleSheet("color: #6B6769; font-size: 11px;");
  layout->addWidget(title);
  layout->addWidget(field);
  layout->addWidget(noteLabel);
  if (hint) *hint = noteLabel;
  return box;
}

void PreferencesSection::refresh() {
  // The blockers last until the function returns. Without them setChecked() on the lens switch
  // could emit toggled, which would save the value again and replace the message on show.
  const QSignalBlocker a(server_), b(library_), c(threads_), d(log_), e(lens_);
  const auto appleId = UserDefaultsManager::GetAppleId(store_);
  // An empty Apple ID counts as signed out, the same as none at all. While an account is signed
  // in, the server address can be read but not edited.
  const bool signedIn = appleId && !appleId->empty();
  server_->setText(q(AppPreferences::syncServerAddress(store_)));
  server_->setReadOnly(signedIn);
  serverHint_->setText(signedIn ? "The server of the account signed in." : "Used by the next sign-in.");
  account_->setText(q(AppPreferences::accountDescription(store_)));
  library_->setText(q(store_.get(AppPreferences::kPhotoLibraryFolder).value_or("")));
  library_->setPlaceholderText("The default folder");
  threads_->setValue(AppPreferences::renderThreads(store_));
  log_->setText(q(AppPreferences::diagnosticsLogFile(store_).string()));
  lens_->setChecked(UserDefaultsManager::GetRawLensCorrections(store_));
}

void PreferencesSection::report(const std::optional<std::string>& refusal, const QString& done) {
  message_->setText(refusal ? q(*refusal) : done);
  // refresh() leaves message_ alone, so the reason stays visible while the fields return to their
  // stored values. It reloads all five of them, not just the refused one.
  if (refusal) refresh();
}

QString PreferencesSection::message() const { return message_->text(); }

}  // namespace orvane::ui
