// The export side of the editor on the offscreen platform, driven through its widgets:
// the strip saves a real photo as a new asset and as an update of the original, shares it
// through each destination (the "Open with" list from a desktop file and MIME cache the
// test writes; the browser, the file manager and the launched application recorded),
// the options panel changes the format, and a short movie is exported with its progress
// to the end, cancelled, and stopped by quitting. Each time the library, the temporary
// directory and the written file are checked: format, size, metadata (exiftool) and the
// look's pixels against orvane-cli.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "catalog/CatalogLookups.h"
#include "catalog/UserDefaultsManager.h"
#include "output/PhotoShareFlows.h"
#include "output/ShareServices.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/image/io/ImageFile.h"
#include "platform/photos/Importer.h"
#include "tests/output/ExportTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/ui/EditorTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/SaveChoreography.h"
#include "ui/kit/AnimationTime.h"
#include "ui/kit/PageStack.h"
#include "ui/kit/StripButton.h"
#include "ui/output/ExportScreen.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/QtMainQueue.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;
using testing_support::commandOutput;
using testing_support::runCommand;

namespace {

QString exif(const fs::path& file, const std::string& tag) {
  return QString::fromStdString(commandOutput("exiftool -s3 -" + tag + " '" + file.string() + "'"));
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The mean difference per channel of two pictures of one size (or -1 when they differ in size).
double meanDifference(const fs::path& a, const fs::path& b) {
  const auto x = img::readImage(a), y = img::readImage(b);
  if (!x || !y) return -1;
  const img::Bitmap p = img::orientedUpright(x->bitmap, x->orientation), q = img::orientedUpright(y->bitmap, y->orientation);
  if (p.width() != q.width() || p.height() != q.height()) return -1;
  double sum = 0;
  long samples = 0;
  for (int row = 0; row < p.height(); row += 3)
    for (int col = 0; col < p.width(); col += 3)
      for (int c = 0; c < 3; ++c, ++samples) sum += std::abs(int(p.row(row)[4 * col + c]) - int(q.row(row)[4 * col + c]));
  return sum / double(samples);
}

QMessageBox* alertSaying(QWidget* page, const QString& text) {
  for (auto* box : page->findChildren<QMessageBox*>())
    if (box->isVisible() && (box->text() == text || box->windowTitle() == text || box->informativeText() == text))
      return box;
  return nullptr;
}

void closeAlerts(QWidget* page) {
  for (auto* box : page->findChildren<QMessageBox*>()) box->close();
  QApplication::processEvents();
}

QAction* menuAction(QMenu* menu, const QString& name) {
  for (QAction* a : menu->actions())
    if (a->objectName() == name || a->text() == name) return a;
  return nullptr;
}

}  // namespace

class ExportWidgetsTest : public QObject {
  Q_OBJECT

 private:
  ui_test::EditorFixture f_;
  fs::path apps_;

  // What the editor asked of the desktop.
  bool network_ = true;
  bool fileManagerAnswers_ = true;
  std::set<std::string> openable_;
  std::vector<std::string> opened_, shownUrls_;
  std::vector<std::vector<std::string>> spawned_;
  std::vector<std::pair<double, bool>> taskbar_;

  DesktopCalls recordingDesktop() {
    DesktopCalls calls;
    calls.networkWorking = [this] { return network_; };
    calls.canOpenURL = [this](const std::string& url) { return openable_.count(url) > 0; };
    calls.openURL = [this](const std::string& url) {
      opened_.push_back(url);
      return openable_.count(url) > 0;
    };
    calls.spawn = [this](const std::vector<std::string>& argv) {
      spawned_.push_back(argv);
      return true;
    };
    calls.showItems = [this](const std::vector<std::string>& urls, std::function<void(bool)> done) {
      shownUrls_.insert(shownUrls_.end(), urls.begin(), urls.end());
      done(fileManagerAnswers_);
    };
    calls.taskbarProgress = [this](double p, bool visible) { taskbar_.push_back({p, visible}); };
    calls.folders = [this] {
      desktop::XdgFolders f;
      f.configHome = (f_.root / "config").string();
      f.dataHome = apps_.string();
      return f;
    };
    return calls;
  }

  photos::Asset importOne(const fs::path& file) { return f_.importOne(file); }

  // A new page on fresh pipeline state, in the share panel.
  EditorPage* open(std::optional<photos::Asset> asset, QSize size = {390, 844}) {
    f_.page.reset();
    f_.state = std::make_unique<PipelineStateManager>();
    EditorServices services = f_.services({}, [this] { return network_; });
    services.desktop = recordingDesktop();
    EditorPage* page = f_.open(std::move(services), std::move(asset), size);
    page->shareButtonClick();
    return page;
  }

  ExportScreen& exports() { return *f_.page->exportScreen(); }

  void press(const QString& option) {
    auto* button = f_.page->findChild<StripButton*>("exportButton:" + option);
    QVERIFY2(button, qPrintable("no strip button " + option));
    // After a save the strip comes back once the saved tick has gone.
    QTRY_VERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Until nothing exports and the page has heard so: the end of a save is counted on the
  // library's thread and reported to the page from the main queue after it.
  bool waitUntilIdle(int timeoutMs = 60000) {
    return QTest::qWaitFor([this] { return !exports().exportInProgress() && !f_.page->property("busy").toBool(); },
                           timeoutMs);
  }

  std::vector<photos::Asset> inAlbum() {
    std::vector<photos::Asset> out;
    for (const auto& album : f_.library->fetchAssetCollections(photos::CollectionType::Album, photos::CollectionSubtypeAny))
      if (album.localizedTitle == "Orvane")
        for (const auto& a : f_.library->fetchAssetsInCollection(album)) out.push_back(a);
    return out;
  }

  // The asset saved last into the album, and its current file.
  fs::path newestSavedFile(std::size_t albumCountBefore) {
    const auto album = inAlbum();
    if (album.size() != albumCountBefore + 1) return {};
    const auto file = f_.library->fileFor(album.back(), photos::Version::Current);
    return file ? file->file : fs::path();
  }

  void resetRecordings() {
    opened_.clear();
    shownUrls_.clear();
    spawned_.clear();
    taskbar_.clear();
  }

 private slots:
  void initTestCase() {
    QVERIFY(f_.setUp());
    PageStack::setAnimationsEnabled(false);
    setKitAnimationTimeScale(0);
    // The one application of this desktop that opens photos and movies.
    apps_ = f_.root / "desktop-data";
    fs::create_directories(apps_ / "applications");
    std::ofstream(apps_ / "applications/org.example.TestViewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=test-viewer --open %f\n"
           "MimeType=image/jpeg;video/quicktime;\n";
    std::ofstream(apps_ / "applications/mimeinfo.cache")
        << "[MIME Cache]\nimage/jpeg=org.example.TestViewer.desktop;\nvideo/quicktime=org.example.TestViewer.desktop;\n";
  }

  void cleanupTestCase() { f_.tearDown(); }

  void init() {
    // Each test starts from the default choices (a JPEG photo, an H.264 movie).
    fs::remove(f_.root / "prefs.json");
    f_.renew();
    UserDefaultsManager::SaveDateStampState("NO", *f_.store);  // as the command line renders by default
    network_ = fileManagerAnswers_ = true;
    openable_ = {instagramUploadPage(), facebookUploadPage(), xUploadPage()};
    resetRecordings();
  }

  void cleanup() { f_.page.reset(); }

  void aPhotoIsSavedAsNewInTheChosenFormatThenAsTheOriginal() {
    const fs::path source = ui_test::testMedia("IMG_0001.JPG");
    REQUIRE_MEDIA(source);
    const photos::Asset original = importOne(source);
    EditorPage* page = open(original);
    QVERIFY2(page->opened(), qPrintable(page->failureMessage()));
    QVERIFY(page->session().selectFilmNamed("Kiteday 100"));
    QVERIFY(page->session().setSliderPosition("FADE", 30, false, nullptr));
    page->TriggerImageProcessing();

    // The strip is the export catalogue's category, in order, with its title.
    const auto* strip = exports().exportStrip();
    QVERIFY(strip && strip->isVisible());
    QCOMPARE(int(strip->state().buttons().size()), 7);
    QCOMPARE(exports().exportCatalogue().qelExportCategories.front().name, std::string("EXPORT"));

    // NEW with the default JPEG: a new asset in the album, written at quality 0.99.
    const std::size_t before = inAlbum().size();
    press("NEW");
    QVERIFY(exports().exportInProgress());
    QVERIFY(page->property("busy").toBool());
    QVERIFY(waitUntilIdle());
    // The page hears that the save ended from the main queue, right after the save itself.
    QTRY_VERIFY(!page->property("busy").toBool());
    const fs::path saved = newestSavedFile(before);
    QVERIFY(!saved.empty());
    QCOMPARE(exif(saved, "FileType"), QString("JPEG"));
    QCOMPARE(exif(saved, "ImageSize"), QString("2448x2448"));
    QCOMPARE(exif(saved, "Caption-Abstract"), QString("Created with Orvane app. Profile 'Kiteday 100'"));
    QCOMPARE(exif(saved, "OriginatingProgram"), QString("Orvane for iOS"));
    QCOMPARE(exif(saved, "Orientation"), QString("Horizontal (normal)"));
    QVERIFY(startsWith(f_.library->resources(inAlbum().back()).front().originalFilename, "Orvane-IMG-"));
    // The temporary directory holds this export's file alone.
    const auto files = output_test::temporaryFileNames();
    QCOMPARE(int(files.size()), 1);
    QVERIFY(startsWith(files[0], "Orvane-IMG-") && files[0].size() == 11 + 36 + 4);

    // The look's pixels are the command line's.
    testing_support::TempDir dir;
    const fs::path reference = dir / "reference.png";
    const auto run = runCommand(std::string(ORVANE_CLI) + " render '" + source.string() + "' '" + reference.string() +
                                "' --film 'Kiteday 100' --set FADE=30 2>&1");
    QVERIFY2(run.status == 0, run.output.c_str());
    const double difference = meanDifference(saved, reference);
    QVERIFY2(difference >= 0 && difference < 1.5, qPrintable(QString::number(difference)));

    // The options panel: TIFF, then NEW writes a TIFF.
    press("OPTIONS");
    ExportOptionsView* panel = exports().exportOptionsView();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(panel->photoTab()->isChecked());
    QVERIFY(panel->optionButton("95")->isChecked());
    QTest::mouseClick(panel->optionButton("200"), Qt::LeftButton);
    QVERIFY(panel->optionButton("200")->isChecked());
    QVERIFY(!panel->optionButton("95")->isChecked());
    QCOMPARE(f_.state->photoExportOption, std::string("200"));
    QCOMPARE(UserDefaultsManager::GetPhotoExportOption(*f_.store), std::string("200"));
    QTest::keyClick(panel->optionButton("200"), Qt::Key_Escape);
    QTRY_VERIFY(!exports().exportOptionsView());
    const std::size_t beforeTiff = inAlbum().size();
    page->filmsButtonClick();
    QTest::keyClick(page, Qt::Key_E, Qt::ControlModifier);  // Ctrl+E is NEW, in the share panel
    QCOMPARE(page->currentPanel(), EditorPanel::Share);
    QVERIFY(waitUntilIdle());
    const fs::path tiff = newestSavedFile(beforeTiff);
    QVERIFY(!tiff.empty());
    QCOMPARE(exif(tiff, "FileType"), QString("TIFF"));
    QCOMPARE(exif(tiff, "ImageSize"), QString("2448x2448"));
    QVERIFY(fs::path(f_.library->resources(inAlbum().back()).front().originalFilename).extension() == ".tiff");

    // UPDATE ORIGINAL: the opened asset gets new content, always a JPEG, and the edit.
    const std::size_t assets = f_.library->fetchAssets().count();
    press("UPDATE ORIGINAL");
    QVERIFY(waitUntilIdle());
    QCOMPARE(f_.library->fetchAssets().count(), assets);
    const auto updated = f_.library->asset(original.localIdentifier);
    QVERIFY(updated && updated->hasAdjustments);
    QCOMPARE(f_.library->adjustmentData(*updated)->formatIdentifier, std::string("Orvane"));
    const fs::path content = f_.library->fileFor(*updated, photos::Version::Current)->file;
    QCOMPARE(exif(content, "FileType"), QString("JPEG"));
    const double updatedDifference = meanDifference(content, reference);
    QVERIFY2(updatedDifference >= 0 && updatedDifference < 1.5, qPrintable(QString::number(updatedDifference)));
    QVERIFY(f_.state->replaceExistingAsset);
    QCOMPARE(int(inAlbum().size()), int(beforeTiff + 2));  // the original joined the album
  }

  void theShareFlowsSaveThenHandTheFileToTheDesktop() {
    const fs::path source = ui_test::testMedia("IMG_0001.JPG");
    REQUIRE_MEDIA(source);
    EditorPage* page = open(importOne(source));
    QVERIFY(page->opened());
    const auto tmp = foundation::temporaryDirectory();

    // SHARE: saved, then the menu of the share file; its "Open with" lists the test's
    // application, which gets the file as one argument.
    std::size_t before = inAlbum().size();
    press("SHARE");
    QTRY_VERIFY(exports().desktopShare().openInMenu());
    QMenu* menu = exports().desktopShare().openInMenu();
    QVERIFY(menuAction(menu, "Test Viewer"));
    QVERIFY(menuAction(menu, "Show in folder") && menuAction(menu, "Copy"));
    menuAction(menu, "Test Viewer")->trigger();
    menu->close();
    QVERIFY(waitUntilIdle());
    QCOMPARE(inAlbum().size(), before + 1);
    QCOMPARE(spawned_.size(), size_t(1));
    QCOMPARE(spawned_[0], (std::vector<std::string>{"test-viewer", "--open", (tmp / "QelToSocial.png").string()}));
    QCOMPARE(desktop::mimeTypeOfFile((tmp / "QelToSocial.png").string()), std::string("image/jpeg"));
    QCOMPARE(exif(tmp / "QelToSocial.png", "ImageSize"), QString("2448x2448"));
    QTRY_VERIFY(!page->saveChoreography()->clockRunning());

    // "Show in folder" asks the file manager; when none answers, the folder opens.
    for (const bool answers : {true, false}) {
      resetRecordings();
      fileManagerAnswers_ = answers;
      press("SHARE");
      QTRY_VERIFY(exports().desktopShare().openInMenu());
      menuAction(exports().desktopShare().openInMenu(), "Show in folder")->trigger();
      exports().desktopShare().openInMenu()->close();
      QVERIFY(waitUntilIdle());
      QCOMPARE(shownUrls_, std::vector<std::string>{"file://" + (tmp / "QelToSocial.png").string()});
      const std::vector<std::vector<std::string>> opensFolder{{"xdg-open", tmp.string()}};
      QCOMPARE(spawned_, answers ? std::vector<std::vector<std::string>>() : opensFolder);
    }
    // "Copy" puts the file and its picture on the clipboard.
    press("SHARE");
    QTRY_VERIFY(exports().desktopShare().openInMenu());
    menuAction(exports().desktopShare().openInMenu(), "Copy")->trigger();
    exports().desktopShare().openInMenu()->close();
    QVERIFY(waitUntilIdle());
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied && copied->hasUrls() && copied->hasImage());
    QCOMPARE(copied->urls().front().toLocalFile().toStdString(), (tmp / "QelToSocial.png").string());

    // X and Facebook: the network's page in the browser, the file in its folder.
    struct Network {
      QString button;
      std::string page, shownPrefix;
    };
    for (const Network& n : {Network{"X", xUploadPage(), "QelToSocial.png"}, Network{"FACEBOOK", facebookUploadPage(), "Orvane-IMG-"},
                             Network{"INSTAGRAM", instagramUploadPage(), "Orvane-IMG-"}}) {
      resetRecordings();
      before = inAlbum().size();
      press(n.button);
      QVERIFY(waitUntilIdle());
      QTRY_COMPARE(opened_, std::vector<std::string>{n.page});
      QCOMPARE(inAlbum().size(), before + 1);
      QCOMPARE(shownUrls_.size(), size_t(1));
      QVERIFY2(startsWith(fs::path(shownUrls_[0]).filename().string(), n.shownPrefix), shownUrls_[0].c_str());
      QVERIFY(fs::exists(shownUrls_[0].substr(7)));
    }

    // Offline, Facebook saves nothing and says so; the buttons come back.
    network_ = false;
    before = f_.library->fetchAssets().count();
    press("FACEBOOK");
    QTRY_VERIFY(alertSaying(page, QString::fromUtf8(ShareTexts::kNoInternet)));
    QVERIFY(waitUntilIdle());
    QCOMPARE(f_.library->fetchAssets().count(), before);
    QCOMPARE(f_.state->feedbackMode, -1);
    QTRY_VERIFY(page->findChild<QPushButton*>("shareButton")->isEnabled());
    QTRY_VERIFY(!page->saveChoreography()->clockRunning());
    closeAlerts(page);
  }

  void theOriginalOfAHandedOverPhotoIsNotKnown() {
    const fs::path source = ui_test::testMedia("bug725582-testrotate.jpg");
    REQUIRE_MEDIA(source);
    // A handed-over copy whose asset the library does not hold.
    fs::copy_file(source, f_.container / "0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6.jpg", fs::copy_options::overwrite_existing);
    f_.edit->extensionFilename = "somewhere-else.jpg";
    f_.edit->fileExtension = "jpg";
    f_.edit->tempFileName = "0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
    f_.edit->isVideo = "no";
    EditorPage* page = open(std::nullopt);
    QVERIFY2(page->opened(), qPrintable(page->failureMessage()));
    const std::size_t before = f_.library->fetchAssets().count();
    press("UPDATE ORIGINAL");
    QTRY_VERIFY(alertSaying(page, QString::fromUtf8(kOriginalNotFoundMessage)));
    QVERIFY(!exports().exportInProgress());
    QCOMPARE(f_.library->fetchAssets().count(), before);
    closeAlerts(page);
    f_.edit->clearHandOffFields();
  }

  void theOptionsPanelByKeyboardAndItsSwitches() {
    const fs::path source = ui_test::testMedia("bug725582-testrotate.jpg");
    REQUIRE_MEDIA(source);
    for (const QSize size : {QSize(390, 844), QSize(1194, 834)}) {
      EditorPage* page = open(importOne(source), size);
      press("OPTIONS");
      ExportOptionsView* panel = exports().exportOptionsView();
      QVERIFY(panel);
      const QRect card = panel->content()->geometry();
      QCOMPARE(card.width(), std::min(375, page->width()));
      QCOMPARE(card.bottom(), page->height() - 1);
      // The date stamp: the tool and the stored setting follow the switch.
      QVERIFY(!panel->dateStampSwitch()->isChecked());
      QTest::mouseClick(panel->dateStampSwitch(), Qt::LeftButton);
      QCOMPARE(toolNamed(&page->session().tools(), "DATE STAMP")->currentValue, 1.0f);
      QVERIFY(f_.state->timestampSwitchState);
      QVERIFY(UserDefaultsManager::GetDateStampState(*f_.store));
      // The video tab by keyboard: its codes, and the cinematic switch kept.
      QTest::mouseClick(panel->videoTab(), Qt::LeftButton);
      QVERIFY(panel->videoGroup()->isVisible() && !panel->photoGroup()->isVisible());
      panel->optionButton("400")->setFocus();
      QTest::keyClick(panel->optionButton("400"), Qt::Key_Space);
      QCOMPARE(f_.state->videoExportOption, std::string("400"));
      QTest::keyClick(panel->cinematicSwitch(), Qt::Key_Space);
      QVERIFY(panel->cinematicSwitch()->isChecked() == f_.state->useCinematicFps);
      QCOMPARE(UserDefaultsManager::GetCinematicFpsState(*f_.store), f_.state->useCinematicFps);
      // Tab stays on the card.
      for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(panel->isAncestorOf(QApplication::focusWidget()));
      }
      // A click on the dimmed area closes it; so does a downward swipe over the card.
      QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
      QTRY_VERIFY(!exports().exportOptionsView());
      QTRY_VERIFY(!page->findChild<ExportOptionsView*>());
      press("OPTIONS");
      QWidget* content = exports().exportOptionsView()->content();
      const QPoint from(content->width() / 2, 20), to = from + QPoint(0, 120);
      QTest::mousePress(content, Qt::LeftButton, {}, from);
      QTest::mouseMove(content, to);
      QTest::mouseRelease(content, Qt::LeftButton, {}, to);
      QTRY_VERIFY(!exports().exportOptionsView());
      UserDefaultsManager::SaveDateStampState("NO", *f_.store);
    }
  }

  void aVideoIsExportedWithProgressCancelledAndStoppedByQuitting() {
    testing_support::TempDir dir;
    const fs::path clip = dir / "clip.mp4";
    QCOMPARE(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=30:duration=3 -f lavfi -i "
                          "sine=frequency=440:sample_rate=44100:duration=3 -c:v libx264 -pix_fmt yuv420p -c:a aac '" +
                          clip.string() + "'")
                             .c_str()),
             0);
    const photos::Asset movie = importOne(clip);
    UserDefaultsManager::SaveVideoExportOption("400", *f_.store);
    EditorPage* page = open(movie);
    QVERIFY2(page->opened(), qPrintable(page->failureMessage()));
    QTRY_VERIFY_WITH_TIMEOUT(page->playerView()->rate() > 0, 20000);
    QVERIFY(page->session().selectFilmNamed("Kiteday 100"));

    // NEW: the overlay with the progress up to 100%, on the task bar too, then the end.
    const std::size_t before = inAlbum().size();
    std::vector<QString> percentages;
    press("NEW");
    VideoExportProgressView* overlay = exports().progressView();
    QVERIFY(overlay && overlay->isVisible());
    QCOMPARE(overlay->geometry(), page->rect());
    QVERIFY(overlay->clockRunning());
    QCOMPARE(page->playerView()->rate(), 0.0f);  // the preview waits
    QCOMPARE(exports().exportOptionClicked("SHARE"), ExportDestination::None);  // one export at a time
    QVERIFY(!page->mayQuit([] {}));  // quitting asks first
    QVERIFY(exports().quitQuestion());
    exports().quitQuestion()->reject();
    static_cast<void>(QTest::qWaitFor([&] {
      if (exports().progressView()) percentages.push_back(exports().progressView()->percentageText());
      return !exports().exportInProgress();
    }, 60000));
    QVERIFY(!exports().exportInProgress());
    QTRY_VERIFY(alertSaying(page, "Video exported successfully"));
    QVERIFY(!exports().progressView());
    QVERIFY(std::find(percentages.begin(), percentages.end(), "100%") != percentages.end());
    QVERIFY(!taskbar_.empty() && taskbar_.back() == std::make_pair(0.0, false));
    QVERIFY(std::any_of(taskbar_.begin(), taskbar_.end(), [](auto t) { return t.first > 0.5 && t.second; }));
    QTRY_VERIFY(page->playerView()->rate() > 0);  // resumed
    closeAlerts(page);
    const fs::path saved = newestSavedFile(before);
    QVERIFY(!saved.empty());
    QVERIFY(output_test::temporaryFileNames().empty());
    QCOMPARE(exif(saved, "FileType"), QString("MOV"));
    QCOMPARE(exif(saved, "ImageSize"), QString("320x240"));
    QCOMPARE(exif(saved, "CompressorID"), QString("avc1"));
    QCOMPARE(exif(saved, "Title"), QString("Created with Orvane app. Profile 'Kiteday 100'"));
    QCOMPARE(exif(saved, "SoftwareVersion"), QString("Orvane for iOS v4.0"));
    QCOMPARE(exif(saved, "UserData_des"), QString("Created with Orvane app. Profile 'Kiteday 100'"));
    // A frame of the look against the command line's render of the same movie.
    const fs::path cli = dir / "cli.mov";
    const auto run = runCommand(std::string(ORVANE_CLI) + " render-video '" + clip.string() + "' '" + cli.string() +
                                "' --film 'Kiteday 100' --code 400 2>&1");
    QVERIFY2(run.status == 0, run.output.c_str());
    for (const auto& [movieFile, frame] : {std::pair{saved, dir / "ours.png"}, std::pair{cli, dir / "cli.png"}})
      QCOMPARE(std::system(("ffmpeg -v error -y -ss 1.5 -i '" + movieFile.string() + "' -frames:v 1 '" + frame.string() + "'")
                               .c_str()),
               0);
    const double difference = meanDifference(dir / "ours.png", dir / "cli.png");
    QVERIFY2(difference >= 0 && difference < 2.5, qPrintable(QString::number(difference)));

    // Cancel while it renders: the overlay goes, nothing is saved, no file is left.
    const std::size_t assets = f_.library->fetchAssets().count();
    press("NEW");
    QTRY_VERIFY_WITH_TIMEOUT(exports().progressView() && exports().progressView()->percentageText() != "0%", 20000);
    QTest::mouseClick(exports().progressView()->cancelButton(), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QVERIFY(!exports().progressView());
    QCOMPARE(f_.library->fetchAssets().count(), assets);
    QVERIFY(output_test::temporaryFileNames().empty());
    QVERIFY(!alertSaying(page, "Video exported successfully") && !alertSaying(page, "Export failed"));

    // SHARE: the movie's menu; closed unused, the movie goes from the temporary directory.
    press("SHARE");
    QVERIFY(waitUntilIdle());
    QTRY_VERIFY(exports().desktopShare().openInMenu());
    QVERIFY(menuAction(exports().desktopShare().openInMenu(), "Test Viewer"));
    QCOMPARE(int(output_test::temporaryFileNames().size()), 1);
    QVERIFY(startsWith(output_test::temporaryFileNames()[0], "Orvane-VIDEO-"));
    exports().desktopShare().openInMenu()->close();
    QTRY_VERIFY(output_test::temporaryFileNames().empty());
  }

  void quittingTheWindowDuringAVideoExportStopsItFirst() {
    testing_support::TempDir dir;
    const fs::path clip = dir / "long.mp4";
    QCOMPARE(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=30:duration=4 -c:v libx264 "
                          "-pix_fmt yuv420p '" + clip.string() + "'").c_str()),
             0);
    const photos::Asset movie = importOne(clip);
    AppServices services{*f_.store, *f_.edit, *f_.state, f_.libraryRoot, f_.container, {}, {}, nullptr, {}, {}, {}};
    MainWindow window(services);
    window.resize(390, 844);
    window.show();
    window.openEditorForAsset(movie);
    QTRY_VERIFY(qobject_cast<EditorPage*>(window.pages()->top()));
    auto* editor = qobject_cast<EditorPage*>(window.pages()->top());
    QTRY_VERIFY_WITH_TIMEOUT(editor->playerView() && editor->playerView()->rate() > 0, 20000);
    const std::size_t assets = f_.library->fetchAssets().count();
    editor->exportScreen()->exportOptionClicked("NEW");
    QVERIFY(editor->exportScreen()->exportInProgress());
    // Esc does not close the exporting editor; closing the window asks.
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(window.pages()->top(), editor);
    QVERIFY(!window.close());
    QMessageBox* question = editor->exportScreen()->quitQuestion();
    QVERIFY(question && question->isVisible());
    for (QAbstractButton* b : question->buttons())
      if (b->text() == "Quit") QTest::mouseClick(b, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    QCOMPARE(f_.library->fetchAssets().count(), assets);
    QVERIFY(output_test::temporaryFileNames().empty());
  }
};

QTEST_MAIN(ExportWidgetsTest)
#include "ExportWidgetsTest.moc"
