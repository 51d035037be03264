#pragma once
// The settings page's preferences: the sync server and the account signed in, the photo
// library folder, the render threads, the diagnostics log and the RAW lens corrections.
// Every change is stored at once; a refused value is shown with the reason and the field
// returns to the stored value.
#include <QWidget>

#include "platform/prefs/PreferencesStore.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace orvane::ui {

class PreferencesSection : public QWidget {
  Q_OBJECT
 public:
  PreferencesSection(prefs::PreferencesStore& store, QWidget* parent = nullptr);

  // Reads every value again (after a sign-in or an account deletion).
  void refresh();
  QString message() const;

 private:
  QWidget* row(const QString& label, QWidget* field, const QString& note, QLabel** hint = nullptr);
  void report(const std::optional<std::string>& refusal, const QString& done);

  prefs::PreferencesStore& store_;
  QLineEdit* server_;
  QLabel* serverHint_ = nullptr;
  QLabel* account_;
  QLineEdit* library_;
  QSpinBox* threads_;
  QLineEdit* log_;
  QCheckBox* lens_;
  QLabel* message_;
};

}  // namespace orvane::ui
