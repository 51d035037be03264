// Writes the screenshots of the screens that the README shows: the home screen in both
// layouts with the gate closed and open, the sign-in dialog, the shortcut list, settings,
// about and the what's-new banner, the picker's album grid and an album's grid, and the editor with a
// photo, a RAW photo and a video, each in both layouts, and its "MY EDITS" panel (the
// strip, an edit being tried, the menu, the organiser, the name dialog). Runs on the
// offscreen platform in a private home, so the user's settings never show.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <filesystem>
#include <iostream>

#include "catalog/UserDefaultsManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/photos/Importer.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/EditorStrips.h"
#include "ui/kit/PageStack.h"
#include "ui/shell/HomeScreenPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/QtMainQueue.h"
#include "ui/shell/ShortcutsDialog.h"
#include "ui/shell/SignInDialog.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/SettingsWiring.h"
#include "ui/settings/WhatsNewBanner.h"
#include "tests/ui/EditScreenshots.h"
#include "tests/ui/ExportScreenshots.h"
#include "tests/ui/CropScreenshots.h"
#include "tests/ui/PickerScreenshots.h"
#include "tests/ui/StripScreenshots.h"

using namespace orvane;
using namespace orvane::ui;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orvane-screenshots OUTPUT-DIRECTORY\n";
    return 2;
  }
  QTemporaryDir home;
  const std::string root = home.path().toStdString();
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const std::string dir = root + "/" + var;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    qputenv(var, dir.c_str());
  }
  qputenv("ORVANE_SYNC_HOST", "https://sync.example.org");
  QApplication app(argc, argv);
  PageStack::setAnimationsEnabled(false);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());

  prefs::PreferencesStore store(root + "/prefs.json");
  PresetManager presets;
  EditManager edit(presets, true);
  PipelineStateManager state;
  AppServices services{store, edit, state, root + "/Library", root + "/container", {}, {}, nullptr, {}, {}, {}};

  int failures = 0;
  const auto save = [&](QWidget& widget, const QString& name) {
    const QString file = out.filePath(name);
    if (!widget.grab().save(file)) {
      std::cerr << "could not write " << file.toStdString() << "\n";
      ++failures;
    } else {
      std::cout << file.toStdString() << "\n";
    }
  };
  const struct {
    const char* name;
    QSize size;
  } layouts[] = {{"phone", QSize(390, 844)}, {"tablet", QSize(1194, 834)}};
  for (const auto& layout : layouts) {
    for (const bool signedIn : {false, true}) {
      if (signedIn)
        UserDefaultsManager::SaveAppleId(std::string("someone@example.org"), store);
      else
        store.remove(UserDefaultsManager::kAppleId);
      MainWindow window(services);
      window.resize(layout.size);
      window.show();
      QApplication::processEvents();
      save(window, QString("home-%1-%2.png").arg(layout.name, signedIn ? "signed-in" : "gate-closed"));
    }
  }

  MainWindow window(services);
  window.resize(1194, 834);
  window.show();
  SignInDialog dialog(store, &window);
  dialog.show();
  QApplication::processEvents();
  dialog.adjustSize();
  QApplication::processEvents();
  save(dialog, "sign-in-dialog.png");
  dialog.close();
  window.showShortcuts();
  QApplication::processEvents();
  if (auto* list = window.findChild<ShortcutsDialog*>("shortcutsDialog")) {
    save(*list, "shortcuts-dialog.png");
    list->close();
  }

  // Settings and about, and the what's-new banner with one feature and with several.
  UserDefaultsManager::SaveAppleId(std::string("someone@example.org"), store);
  state.whatsNewContainer = WhatsNewContainer{{{1, "whatsnew-film-packs"}, {2, "whatsnew-my-edits-sync"},
                                               {3, "whatsnew-raw-development"}}};
  for (const auto& layout : layouts) {
    SettingsServices settings{store, [] { return true; }, {}, {}, {}};
    AppServices withSettings = services;
    installSettingsScreens(withSettings, settings);
    MainWindow settingsWindow(withSettings);
    settingsWindow.resize(layout.size);
    settingsWindow.show();
    settingsWindow.performSegue("settingsScreenSegue");
    QApplication::processEvents();
    save(settingsWindow, QString("settings-%1.png").arg(layout.name));
    if (auto* page = qobject_cast<SettingsPage*>(settingsWindow.pages()->top())) page->AboutButtonClick();
    QApplication::processEvents();
    save(settingsWindow, QString("about-%1.png").arg(layout.name));

    for (const int features : {1, 3}) {
      MainWindow home(services);
      home.resize(layout.size);
      home.show();
      QApplication::processEvents();
      WhatsNewBanner banner(settings, [&home] { return &home; });
      const auto& all = state.whatsNewContainer->whatsNew;
      banner.setUpWhatsNewView({all.end() - features, all.end()});
      QApplication::processEvents();
      save(home, QString("whats-new-%1-%2.png").arg(layout.name, features == 1 ? "one-feature" : "several-features"));
    }
  }
  failures += savePickerScreenshots(services.libraryRoot, root, save);

  // The editor with a phone photo, a camera RAW photo and a video of the test media, in
  // both layouts, each with a film.
  static QtMainQueue mainQueue;
  dispatch::setMainQueue(&mainQueue);
  const QByteArray mediaDir = qgetenv("ORVANE_TEST_MEDIA");
  const std::filesystem::path media = mediaDir.isEmpty() ? "build/test-media" : mediaDir.toStdString();
  // A library of its own: the picker's pictures above already hold the same photos under
  // other names, which the import would turn away as duplicates.
  auto library = photos::Library::open(root + "/EditorLibrary");
  const struct {
    const char* name;
    const char* file;
  } shown[] = {{"photo", "IMG_20191224_234846.jpg"}, {"raw", "IMG_5952.CR2"}, {"video", "VID_20191220_170832.mp4"}};
  for (const auto& medium : shown) {
    if (!library || !std::filesystem::exists(media / medium.file)) {
      std::cerr << "no " << (media / medium.file).string() << " (ORVANE_TEST_MEDIA): editor-" << medium.name
                << " skipped\n";
      continue;
    }
    photos::importFiles(*library, {media / medium.file});
    std::optional<photos::Asset> asset;
    for (const photos::Asset& a : library->fetchAssets())
      for (const photos::AssetResource& r : library->resources(a))
        if (r.originalFilename == medium.file) asset = a;
    for (const auto& layout : layouts) {
      EditorServices editorServices{store, edit, state, presets, root + "/EditorLibrary", root + "/container", {}, {}};
      EditorPage page(std::move(editorServices), asset);
      page.resize(layout.size);
      page.show();
      bool drawn = false;
      QObject::connect(&page, &EditorPage::frameShown, [&drawn] { drawn = true; });
      page.session().selectFilmNamed("Kiteday 100");
      page.TriggerImageProcessing();
      QElapsedTimer waited;
      waited.start();
      const auto ready = [&] {
        if (!page.strips()->thumbnails().finished()) return false;
        if (page.playerView()) return !page.playerView()->currentFrameImage().isNull();
        return drawn && page.session().rendersWaiting() == 0;
      };
      while (!ready() && waited.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 50);
      if (page.playerView()) page.playerView()->PauseVideo();
      QApplication::processEvents();
      save(page, QString("editor-%1-%2.png").arg(medium.name, layout.name));
      page.navigateToStartScreen(false);
    }
  }
  failures += saveEditScreenshots(root, media, save);
  failures += saveExportScreenshots({store, edit, state, presets, {}, root + "/container", {}, {}}, root, media, save);
  failures += saveStripScreenshots(store, edit, state, presets, root, media, save);
  failures += saveCropScreenshots(media, root, save);
  dispatch::setMainQueue(nullptr);
  return failures == 0 ? 0 : 1;
}
