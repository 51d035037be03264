#pragma once
// Orvane's one window. Its pages are the screens: the home screen at the root, the
// picker, editor and settings pages presented over it with their transitions. It also
// carries the window-wide keys, the remembered geometry and the hand-off navigation.
#include <QMainWindow>
#include <optional>

#include "handoff/HandOffReceiver.h"
#include "platform/photos/Types.h"
#include "ui/shell/AppServices.h"

namespace orvane::ui {

class HomeScreenPage;
class PageStack;

class MainWindow : public QMainWindow, public HandOffNavigator {
  Q_OBJECT
 public:
  explicit MainWindow(AppServices services, QWidget* parent = nullptr);

  PageStack* pages() const { return pages_; }
  HomeScreenPage* homeScreen() const;
  AppServices& services() { return s_; }

  // A URL ("orvaneapp://...") or a file from the command line or from a second start.
  void handleArgument(const QString& argument);

  // HandOffNavigator
  void replaceRootWithHomeScreen() override;
  void dismissPresentedScreens() override;
  void performSegue(const std::string& identifier) override;

  // Closes the top page as its segue dismisses it (Esc, the pages' close buttons). A page
  // whose property "busy" is true stays.
  void dismissTop();
  // Presents a page built by another screen with the transitions of `segue`.
  void presentPage(const std::string& segue, QWidget* page);
  void showSignIn();
  void showShortcuts();
  void restoreGeometryFromSettings();
  void toggleFullScreen();
  // The picker's hand-over: opens the editor on a library asset ("editorScreenSegue").
  void openEditorForAsset(const photos::Asset& asset);

 signals:
  void homeScreenShown(HomeScreenPage* page);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The window is the device: its size feeds the device classes and picks the layout.
  void resizeEvent(QResizeEvent* event) override;

 private:
  HomeScreenPage* makeHomeScreen();
  void openFileChooser();
  void closeEditor();
  void showAccessDenied();
  void saveGeometryToSettings();
  void installShortcuts();

  AppServices s_;
  PageStack* pages_;
  std::vector<std::string> presentedSegues_;
  std::optional<photos::Asset> pickerAsset_;  // for the next editor page
};

}  // namespace orvane::ui
