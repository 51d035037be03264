/*
 * Collects the sign-in fields and runs one of three requests on a thread apart: sign in, register,
 * or take a local identity. All three go through run(), which locks the controls, makes the call
 * and posts the outcome back to the GUI thread. An empty message means success and accepts the
 * dialog; any other text is shown and the fields open again for another try.
 */
#include "ui/shell/SignInDialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "shell/SignInTexts.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {

SignInDialog::SignInDialog(prefs::PreferencesStore& store, QWidget* parent)
    : QDialog(parent),
      store_(store),
      server_(new QLineEdit(this)),
      email_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      signIn_(new QPushButton("Sign in", this)),
      createAccount_(new QPushButton("Create account", this)),
      localOnly_(new QPushButton("Use Orvane on this computer only", this)),
      error_(new QLabel(this)) {
  setObjectName("signInDialog");
  setWindowTitle("Sign in to Orvane");
  setModal(true);
  setMinimumWidth(420);
  const QColor active = qtColour(sharedThemeManager().GetUIColourActive());
  setStyleSheet(QString("QDialog { background: #E6E3E5; }"
                        "QLabel { color: #2E3542; }"
                        "QLineEdit { background: #F4F2F3; border: 1px solid #C5C3C4; border-radius: 6px; padding: 7px 9px;"
                        " color: #2E3542; selection-background-color: %1; }"
                        "QLineEdit:focus { border: 1px solid %1; }"
                        "QPushButton { border: 1px solid %1; border-radius: 6px; padding: 7px 16px; color: %1;"
                        " background: transparent; }"
                        "QPushButton:default { background: %1; color: #F4F2F3; }"
                        "QPushButton:disabled { color: #8E8C8D; border-color: #C5C3C4; }"
                        "QPushButton#localOnlyButton { border: none; text-decoration: underline; padding: 4px; }")
                    .arg(active.name()));
  setFont(qtFont(sharedThemeManager().GetMainFont()));

  server_->setObjectName("serverField");
  server_->setText(QString::fromStdString(SignIn::serverAddress(store)));
  server_->setAccessibleName("Server address");
  email_->setObjectName("emailField");
  email_->setAccessibleName("E-mail");
  email_->setPlaceholderText("you@example.org");
  password_->setObjectName("passwordField");
  password_->setAccessibleName("Password");
  password_->setEchoMode(QLineEdit::Password);
  signIn_->setObjectName("signInButton");
  // Being the default button, it is also pressed by Enter in a field.
  signIn_->setDefault(true);
  createAccount_->setObjectName("createAccountButton");
  localOnly_->setObjectName("localOnlyButton");
  error_->setObjectName("signInError");
  error_->setWordWrap(true);
  error_->setStyleSheet("color: #8A2E2E;");
  error_->hide();

  auto* heading = new QLabel("Sign in to keep your edits in step on every computer.", this);
  heading->setWordWrap(true);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  form->addRow("Server", server_);
  form->addRow("E-mail", email_);
  form->addRow("Password", password_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(createAccount_);
  buttons->addStretch();
  buttons->addWidget(signIn_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 22, 24, 18);
  layout->setSpacing(14);
  layout->addWidget(heading);
  layout->addLayout(form);
  layout->addWidget(error_);
  layout->addLayout(buttons);
  layout->addWidget(localOnly_, 0, Qt::AlignHCenter);

  const auto fields = [this] {
    // Server and e-mail lose surrounding spaces, but the password is passed exactly as typed,
    // since spaces can be part of it.
    return std::tuple{server_->text().trimmed().toStdString(), email_->text().trimmed().toStdString(),
                      password_->text().toStdString()};
  };
  connect(signIn_, &QPushButton::clicked, this, [this, fields] {
    auto [server, email, password] = fields();
    prefs::PreferencesStore* store = &store_;
    // The lambda copies the texts and the store's address, so the worker touches neither widgets
    // nor the dialog. The store itself is not copied and must outlive the request.
    run([=] { return SignIn::signIn(server, email, password, *store); });
  });
  connect(createAccount_, &QPushButton::clicked, this, [this, fields] {
    auto [server, email, password] = fields();
    prefs::PreferencesStore* store = &store_;
    run([=] { return SignIn::registerAccount(server, email, password, *store); });
  });
  connect(localOnly_, &QPushButton::clicked, this, [this] {
    prefs::PreferencesStore* store = &store_;
    run([store] { return SignIn::useLocalIdentity(*store); });
  });
}

// isVisible() is also false while the dialog itself is hidden, so an error can be read only while
// the dialog is on screen.
QString SignInDialog::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

void SignInDialog::run(Call call) {
  // One request at a time: a call made while another runs is dropped, not queued.
  if (busy_) return;
  setBusy(true);
  error_->hide();
  // Read here because widgets may be used only on the GUI thread; the worker needs the address for
  // its message.
  const std::string server = server_->text().trimmed().toStdString();
  // The dialog can be destroyed while the detached thread still works. The pointer then turns
  // null, and the result is dropped.
  QPointer<SignInDialog> self(this);
  std::thread([self, call = std::move(call), server] {
    const SignIn::Result result = call();
    // With the server field left empty, the message names the configured address instead.
    const QString message = QString::fromStdString(signInMessage(result, server.empty() ? SignIn::configuredServerAddress() : server));
    QMetaObject::invokeMethod(
        qApp,
        [self, message] {
          if (!self) return;
          self->setBusy(false);
          // Emitted for success and failure alike, with busy() already false and before the dialog
          // is accepted or shows the error.
          emit self->finishedRequest(message);
          if (message.isEmpty()) {
            self->accept();
            return;
          }
          self->error_->setText(message);
          self->error_->show();
        },
        Qt::QueuedConnection);
  }).detach();
}

void SignInDialog::setBusy(bool busy) {
  busy_ = busy;
  // The fields are locked along with the buttons, so the texts on screen stay those the running
  // request was given.
  for (QWidget* w : std::initializer_list<QWidget*>{server_, email_, password_, signIn_, createAccount_, localOnly_})
    w->setEnabled(!busy);
  signIn_->setText(busy ? "Signing in…" : "Sign in");
}

}  // namespace orvane::ui
