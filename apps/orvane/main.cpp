// orvane: the desktop application. A start with another instance running hands its
// argument (an orvaneapp:// URL or a file) to that instance and leaves.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "catalog/EditManager.h"
#include "handoff/HandOffNames.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/foundation/Bundle.h"
#include "platform/photos/PhotoLibrary.h"
#include "shell/AppPreferences.h"
#include "ui/settings/SettingsWiring.h"
#include "ui/picker/PickerPage.h"
#include "ui/shell/AppWiring.h"
#include "ui/shell/ShellApplication.h"

namespace {

// Files are passed on as absolute paths: the running instance has its own directory.
std::string argumentToHandOver(int argc, char** argv) {
  // A start without an argument is handed over too, as an empty string, so it also ends early when
  // an instance takes it.
  if (argc < 2) return {};
  const std::string argument = argv[1];
  // rfind with position 0 tests the prefix alone. A URL passes unchanged, since making it absolute
  // would put the directory in front; "a.jpg" started in /tmp becomes "/tmp/a.jpg".
  if (argument.rfind("orvaneapp:", 0) == 0) return argument;
  return QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string argument = argumentToHandOver(argc, argv);
  // Tried before QApplication exists, so a start that only hands over sets up no user interface.
  if (desktop::sendToRunningInstance(argument)) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName("orvane");
  QApplication::setApplicationDisplayName("Orvane");
  QGuiApplication::setDesktopFileName("orvane");
  if (const auto icon = foundation::Bundle::main().pathForResource("orvane", "svg"))
    QApplication::setWindowIcon(QIcon(QString::fromStdString(icon->string())));

  prefs::PreferencesStore& store = prefs::PreferencesStore::standard();
  orvane::AppPreferences::apply(store);
  auto services = orvane::ui::applicationServices(
      store, orvane::sharedEditManager(), orvane::sharedPipelineStateManager(),
      orvane::AppPreferences::photoLibraryRoot(store, photos::Library::defaultRoot()), orvane::sharedContainerDirectory());
  // The picker and settings screens are added before the shell is built from services.
  services.makePickerPage = orvane::ui::pickerPageFactory();
  orvane::ui::installSettingsScreens(services, orvane::ui::applicationSettingsServices(store));
  orvane::ui::ShellApplication shell(services);
  // Two starts at nearly the same time can both find no instance above. The one that loses here
  // sends its argument to the winner, and returns 1 if that fails too.
  if (!shell.becomeTheInstance()) return desktop::sendToRunningInstance(argument) ? 0 : 1;
  shell.start(QString::fromStdString(argument));
  return QApplication::exec();
}
