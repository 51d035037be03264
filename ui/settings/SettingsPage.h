#pragma once
// The settings page: the invitation, the maker's web site, about, account deletion and
// the desktop's preferences. Its rules are SettingsScreen's; this page draws them in the
// phone or the tablet layout and closes with its button, Esc or a swipe from the left
// edge.
#include <QWidget>

#include "shell/SettingsScreen.h"
#include "shell/WindowLayout.h"
#include "ui/settings/SettingsServices.h"

class QBoxLayout;
class QLabel;

namespace orvane::ui {

class MainWindow;
class PressableButton;
class PreferencesSection;
class ProgressOverlay;
class QELSettingsButton;

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  SettingsPage(MainWindow& window, SettingsServices services, QWidget* parent = nullptr);

  SettingsScreen& model() { return model_; }
  LayoutKind layoutKind() const { return layout_; }

  void CloseButtonClick();
  void TellAFriendButtonClick();
  void DravelPresetsButtonClick();
  void AboutButtonClick();
  void DeleteMyAccountButtonClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SettingsScreen::Hooks hooks();
  void showAlert(const SettingsAlert& alert);
  void applyLayout();

  MainWindow& window_;
  SettingsServices services_;
  SettingsScreen model_;
  LayoutKind layout_ = LayoutKind::Phone;
  PressableButton* closeButton_;
  QELSettingsButton* tellaFriendButton_;
  QELSettingsButton* dravelPresetsButton_;
  QELSettingsButton* aboutButton_;
  QELSettingsButton* deleteAccountButton_;
  PreferencesSection* preferences_;
  QBoxLayout* columns_;
  ProgressOverlay* uiDisablerView_;
};

}  // namespace orvane::ui
