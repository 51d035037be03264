#pragma once
// Signing in: a server address (the configured one by default), e-mail and password,
// with "Sign in", "Create account", and "Use Orvane on this computer only" for people
// without a server. The network calls run on a thread of their own; the dialog stays
// responsive and says clearly what went wrong.
#include <QDialog>
#include <functional>

#include "handoff/SignIn.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::ui {

class SignInDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SignInDialog(prefs::PreferencesStore& store, QWidget* parent = nullptr);

  QString errorText() const;
  bool busy() const { return busy_; }

 signals:
  void finishedRequest(const QString& error);

 private:
  using Call = std::function<SignIn::Result()>;
  void run(Call call);
  void setBusy(bool busy);

  prefs::PreferencesStore& store_;
  QLineEdit* server_;
  QLineEdit* email_;
  QLineEdit* password_;
  QPushButton* signIn_;
  QPushButton* createAccount_;
  QPushButton* localOnly_;
  QLabel* error_;
  bool busy_ = false;
};

}  // namespace orvane::ui
