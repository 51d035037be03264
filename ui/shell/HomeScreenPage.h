#pragma once
// The home screen: cover and title, the load-photo and settings buttons and the sign-in
// button of the gate. Its rules are HomeScreen's; this page draws them, in the phone or
// the tablet layout as its width asks, and switches live when resized.
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "shell/HomeScreen.h"
#include "shell/WindowLayout.h"

class QLabel;
class QPushButton;
class QSvgRenderer;

namespace orvane::ui {

class PressableButton;

class HomeScreenPage : public QWidget {
  Q_OBJECT
 public:
  HomeScreenPage(prefs::PreferencesStore& store, HomeScreen::Hooks hooks, QWidget* parent = nullptr);
  ~HomeScreenPage() override;

  HomeScreen& model() { return model_; }
  LayoutKind layoutKind() const { return layout_; }

  // The gate evaluated again after a sign-in, and closed again by the unwind.
  void didSignIn();
  void unwindToAppHomeScreen();
  // The load-photo action, from the button or the keyboard.
  void loadPhoto();

 signals:
  void openPicker();
  void accessDenied();
  void settingsRequested();
  void signInRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void showGate();
  void applyLayout();
  void renderCover();

  HomeScreen model_;
  LayoutKind layout_ = LayoutKind::Phone;
  bool laidOut_ = false;
  PressableButton* loadPhotoButton_;
  PressableButton* settingsButton_;
  QPushButton* appleIdButton_;
  QLabel* title_;
  QLabel* gateNote_;
  QPixmap cover_;
};

}  // namespace orvane::ui
