// The editor screen on the offscreen platform with real photos and a real movie: each
// kind of photo opened upright in its session, what it draws (against orvane-cli's
// preview render of the same look), compare while renders run, "Use last edits?" once, "Discard edits?" with Cancel, the alert chain of the
// feedback prompt, the save sequence, the pause rule of videos, a missing file, both
// layouts, and closing.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "catalog/PresetManager.h"
#include "catalog/LookCapture.h"
#include "catalog/UserDefaultsManager.h"
#include "handoff/SharedContainer.h"
#include "platform/diag/CrashReport.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/image/io/ImageFile.h"
#include "platform/photos/Importer.h"
#include "tests/platform/image/io/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tests/ui/EditorTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/EditsPanel.h"
#include "ui/editor/RenderView.h"
#include "ui/editor/SaveChoreography.h"
#include "ui/kit/ButtonStrip.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/StripButton.h"
#include "ui/shell/QtMainQueue.h"

namespace fs = std::filesystem;
using namespace orvane;
using ui_test::testMedia;
using namespace orvane::ui;
using ui_test::alertSaying;
using ui_test::click;

class EditorPageTest : public QObject {
  Q_OBJECT

 private:
  ui_test::EditorFixture f_;
  std::vector<std::string> urls_;

  photos::Asset importOne(const fs::path& file) { return f_.importOne(file); }

  EditorPage* open(std::optional<photos::Asset> asset, QSize size = {390, 760}) {
    return f_.open(f_.services([this](const std::string& url) { urls_.push_back(url); }), std::move(asset), size);
  }

  // Every render asked for is drawn.
  bool waitForFrame() { return f_.settle(); }

 private slots:
  void initTestCase() { QVERIFY(f_.setUp()); }
  void cleanupTestCase() { f_.tearDown(); }

  void init() {
    f_.renew();
    urls_.clear();
  }

  void cleanup() { f_.closePage(); }

  void aPhotoIsDrawnAsTheCommandLineRendersIt() {
    const fs::path photo = testMedia("IMG_20191224_234846.jpg");
    REQUIRE_MEDIA(photo);
    UserDefaultsManager::SaveDateStampState("NO", *f_.store);  // as the command line renders by default
    EditorPage* page = open(importOne(photo));
    QVERIFY2(page->opened(), qPrintable(page->failureMessage()));
    QCOMPARE(page->layoutKind(), LayoutKind::Phone);
    QVERIFY(waitForFrame());

    // The viewport is the render view in device pixels (once the layout has settled and
    // its debounced re-render has run), and the working copy fits it.
    QTest::qWait(300);
    page->session().waitForRenders();
    const QSize drawable = page->renderView()->drawableSize();
    QTRY_COMPARE(f_.state->viewportSize.width, double(drawable.width()));
    QCOMPARE(f_.state->viewportSize.height, double(drawable.height()));

    QVERIFY(page->session().selectFilmNamed("Kiteday 100"));
    QVERIFY(page->session().setSliderPosition("FADE", 30, false, nullptr));
    page->TriggerImageProcessing();
    QVERIFY(waitForFrame());
    QTest::qWait(300);  // a re-render of a settling layout, if any, is drawn too
    page->session().waitForRenders();
    QTest::qWait(50);
    const img::Bitmap shown = page->renderView()->picture();
    QVERIFY(!shown.empty());
    const QImage grabbed = page->renderView()->grab().toImage().convertToFormat(QImage::Format_RGBA8888);

    testing_support::TempDir dir;
    const fs::path out = dir / "preview.png";
    // The command line's 3:4 box as wide as the picture shown holds the same picture size.
    const std::string command = "ORVANE_SCREEN_WIDTH=" + std::to_string(shown.width()) +
                                " ORVANE_SCREEN_SCALE=1 ORVANE_SCREEN_NATIVE_SCALE=1 " + ORVANE_CLI + " render " +
                                photo.string() + " " + out.string() + " --preview --film 'Kiteday 100' --set FADE=30";
    const auto run = testing_support::runCommand(command + " 2>&1");
    QVERIFY2(run.status == 0, run.output.c_str());
    const auto reference = img::readImage(out);
    QVERIFY(reference);
    QCOMPARE(reference->bitmap.width(), shown.width());
    QCOMPARE(reference->bitmap.height(), shown.height());

    // The drawn pixels where the placement put the picture.
    const auto difference = ui_test::drawnFrameDifference(grabbed, reference->bitmap, drawable, 7, 2);
    QVERIFY(difference.samples > 1000);
    QVERIFY2(difference.mean < 1.5, qPrintable(QString::number(difference.mean)));

    // The tablet layout follows a wide window, and the viewport follows the area.
    page->resize(1100, 760);
    QTRY_COMPARE(page->layoutKind(), LayoutKind::Tablet);
    QTRY_COMPARE(f_.state->viewportSize.width, double(page->renderView()->drawableSize().width()));
    page->didReceiveMemoryWarning();
    QCOMPARE(diag::customValues()["iPad memory warning received"], std::string("Memory warning"));
  }

  void eachKindOfPhotoOpensUprightInItsSession() {
    struct Case {
      const char* name;
      fs::path file;
      int width, height;  // upright; 0 when not checked
      bool raw;
    };
    // The test media's HEIC is cut short on purpose: a whole one is made here, as is the
    // 16-bit PNG.
    testing_support::TempDir dir;
    const fs::path deepPng = dir / "deep.png", heic = dir / "made.heic";
    const io_fixtures::Bytes png = io_fixtures::png(320, 240, 16, 2), heif = io_fixtures::heic(240, 160, 8);
    QVERIFY2(!heif.empty(), "no HEVC encoder to make the HEIC with");
    testing_support::writeText(deepPng, std::string(png.begin(), png.end()));
    testing_support::writeText(heic, std::string(heif.begin(), heif.end()));
    const Case cases[] = {{"a phone JPEG stored on its side", testMedia("bug725582-testrotate.jpg"), 428, 640, false},
                          {"a camera RAW", testMedia("IMG_5952.CR2"), 0, 0, true},
                          {"a 16-bit PNG", deepPng, 320, 240, false},
                          {"a HEIC", heic, 240, 160, false}};
    for (const Case& c : cases) {
      REQUIRE_MEDIA(c.file);
      init();
      EditorPage* page = open(importOne(c.file));
      QVERIFY2(page->opened(), qPrintable(QString(c.name) + ": " + page->failureMessage()));
      QVERIFY2(waitForFrame(), c.name);
      QCOMPARE(page->session().isRawMode(), c.raw);
      if (c.width) {
        QCOMPARE(f_.state->unprocessedImageLarge.width(), c.width);
        QCOMPARE(f_.state->unprocessedImageLarge.height(), c.height);
      }
      // The viewport is the render view in device pixels, and the working copy fits it.
      QTRY_COMPARE(f_.state->viewportSize.width, double(page->renderView()->drawableSize().width()));
      QCOMPARE(f_.state->viewportSize.height, double(page->renderView()->drawableSize().height()));
      page->session().waitForRenders();
      const int w = f_.state->unprocessedImage.width(), h = f_.state->unprocessedImage.height();
      QVERIFY2(w <= f_.state->viewportSize.width && h <= f_.state->viewportSize.height, c.name);
      QVERIFY2(w >= f_.state->viewportSize.width - 2 || h >= f_.state->viewportSize.height - 2, c.name);
      if (c.raw) {
        // A float, linear working format and the as-shot white balance as the defaults.
        QCOMPARE(f_.state->context->options().workingFormat, img::WorkingFormat::RGBAf);
        const QELTool* warmth = toolNamed(&page->session().tools(), "PRE-WARMTH");
        QVERIFY(warmth && f_.state->originalTemperature > 2000);
        QCOMPARE(warmth->rawDefaultValue, f_.state->originalTemperature);
        QCOMPARE(warmth->rawCurrentValue, f_.state->originalTemperature);
        QCOMPARE(f_.presets->preWarmthRawDefault, f_.state->originalTemperature);
      }
      cleanup();
    }
  }

  void compareHoldsWhileRendersRun() {
    const fs::path photo = testMedia("bug725582-testrotate.jpg");
    REQUIRE_MEDIA(photo);
    EditorPage* page = open(importOne(photo));
    QVERIFY(waitForFrame());
    auto* compare = page->findChild<PressableButton*>("toolButton");
    QVERIFY(compare);
    for (int position : {10, 20, 30, 40}) {
      QVERIFY(page->session().setSliderPosition("FADE", position, false, nullptr));
      page->TriggerImageProcessing();
    }
    QTest::mousePress(compare, Qt::LeftButton);
    QVERIFY(page->isComparing());
    QVERIFY(page->stillView()->isVisible());
    QVERIFY(!page->renderView()->isVisible());
    QVERIFY(waitForFrame());  // the renders finish under the held compare
    QVERIFY(page->stillView()->isVisible());
    const img::Bitmap still = page->stillView()->picture();
    QCOMPARE(still.width(), f_.state->unprocessedImage.width());
    QCOMPARE(std::memcmp(still.row(5), f_.state->unprocessedImage.row(5), 4 * still.width()), 0);
    QTest::mouseRelease(compare, Qt::LeftButton);
    QVERIFY(!page->isComparing());
    QVERIFY(page->renderView()->isVisible());

    // The backslash key holds it too.
    page->setFocus();
    QTest::keyPress(page, Qt::Key_Backslash);
    QVERIFY(page->isComparing());
    QTest::keyRelease(page, Qt::Key_Backslash);
    QVERIFY(!page->isComparing());
  }

  void useLastEditsIsAskedOnceAndDiscardKeepsTheDefaults() {
    const fs::path photo = testMedia("bug725582-testrotate.jpg");
    REQUIRE_MEDIA(photo);
    const photos::Asset asset = importOne(photo);
    for (const QString answer : {"Discard", "Use"}) {
      // The previous session left a faded look.
      {
        std::optional<QELToolContainer> tools;
        deserialiseTools(tools, false, false);
        QELTool* fade = toolNamed(&*tools, "FADE");
        fade->currentValue = fade->defaultValue + 0.2f;
        f_.presets->activePreset = ConstructLook(&*tools, false, {kDefaultLookupName, kNoFilmDisplayName}, "");
      }
      EditorPage* page = open(asset);
      QTRY_VERIFY(alertSaying(page, "Use last edits?"));
      QMessageBox* box = alertSaying(page, "Use last edits?");
      QCOMPARE(box->text(), QString());
      QCOMPARE(f_.state->feedbackMode, 5);
      click(box, answer);
      const QELTool* fade = toolNamed(&page->session().tools(), "FADE");
      if (answer == "Discard") {
        QCOMPARE(fade->currentValue, fade->defaultValue);
        QCOMPARE(f_.state->feedbackMode, -1);
      } else {
        QCOMPARE(fade->currentValue, fade->defaultValue + 0.2f);
        QCOMPARE(f_.state->feedbackMode, 5);
      }
      // Later layout passes do not ask again.
      page->resize(400, 780);
      QTest::qWait(200);
      QVERIFY(!alertSaying(page, "Use last edits?"));
      f_.page.reset();
    }
  }

  void discardEditsCancelLeavesEverything() {
    const fs::path photo = testMedia("bug725582-testrotate.jpg");
    REQUIRE_MEDIA(photo);
    EditorPage* page = open(importOne(photo));
    QVERIFY(waitForFrame());
    QELPreset tried = f_.presets->activePreset;
    tried.lookupDisplayName = "tried";
    f_.edit->previewEdit = tried;
    page->setEditConfirmationAlpha(1.0);
    const QELTool before = *toolNamed(&page->session().tools(), "FADE");

    QTest::mouseClick(page->findChild<QPushButton*>("shareButton"), Qt::LeftButton);
    QTRY_VERIFY(alertSaying(page, "Discard edits?"));
    QMessageBox* box = alertSaying(page, "Discard edits?");
    QCOMPARE(box->text(), QString("Your edits will be discarded if you leave this section without applying them"));
    click(box, "Cancel");
    QCOMPARE(page->currentPanel(), EditorPanel::Films);
    QVERIFY(f_.edit->previewEdit.has_value());
    QCOMPARE(toolNamed(&page->session().tools(), "FADE")->currentValue, before.currentValue);
    QCOMPARE(f_.state->feedbackMode, -1);

    // My edits has no guard; "Discard" ends the try and runs the pending button.
    QTest::mouseClick(page->findChild<QPushButton*>("myEditsButton"), Qt::LeftButton);
    QCOMPARE(page->currentPanel(), EditorPanel::MyEdits);
    QTest::mouseClick(page->findChild<QPushButton*>("shareButton"), Qt::LeftButton);
    QTRY_VERIFY(alertSaying(page, "Discard edits?"));
    click(alertSaying(page, "Discard edits?"), "Discard");
    QCOMPARE(page->currentPanel(), EditorPanel::Share);
    QVERIFY(!f_.edit->previewEdit.has_value());
  }

  void theFeedbackPromptLeadsToTheStorePageAndTheSupportMail() {
    const fs::path photo = testMedia("bug725582-testrotate.jpg");
    REQUIRE_MEDIA(photo);
    qputenv("ORVANE_STORE_PAGE", "https://store.example/orvane");
    qputenv("ORVANE_SUPPORT_EMAIL", "help@example.test");
    EditorPage* page = open(importOne(photo));
    for (const QString path : {"rating", "feedback"}) {
      f_.store->remove(UserDefaultsManager::kFeedbackThresholdReached);
      for (int i = 0; i < 10; ++i) UserDefaultsManager::IncrementAppLaunchCounter(*f_.store);
      // The end of a save: the clock leaves, the tick shows, then the prompt.
      page->playExportStartAnimation({});
      QTRY_VERIFY(!page->findChild<QPushButton*>("shareButton")->isEnabled());
      page->HideClockIndicatorAndShowSavedTick(false);
      QTRY_VERIFY(alertSaying(page, "Enjoying our filters?"));
      QTRY_VERIFY(page->findChild<QPushButton*>("shareButton")->isEnabled());
      QTRY_VERIFY(!page->saveChoreography()->clockRunning());
      click(alertSaying(page, "Enjoying our filters?"), path == "rating" ? "Yes!" : "Not really");
      const QString question = path == "rating" ? "Would you mind rating us on the AppStore?"
                                                : "Would you mind giving us some feedback?";
      QTRY_VERIFY(alertSaying(page, question));
      click(alertSaying(page, question), "Ok, sure!");
    }
    QCOMPARE(urls_.size(), size_t(2));
    QCOMPARE(urls_[0], std::string("https://store.example/orvane"));
    QCOMPARE(urls_[1], std::string("mailto:help@example.test?subject=Your%20app%20could%20be%20better&body="));
  }

  void aVideoPausedBeforeTheBackgroundStaysPaused() {
    const fs::path movie = testMedia("VID_20191220_170832.mp4");
    REQUIRE_MEDIA(movie);
    EditorPage* page = open(importOne(movie));
    QVERIFY2(page->opened(), qPrintable(page->failureMessage()));
    QVERIFY(page->playerView());
    QVERIFY(page->playPauseButton()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(page->playerView()->rate() > 0, 20000);  // plays by itself

    // Playing: the background pauses it and the return plays it again.
    page->StopBeforeEnteringBackground();
    QCOMPARE(page->playerView()->rate(), 0.0f);
    QVERIFY(!page->videoPausedBeforeBackground());
    page->ResumeAfterEnteringForeground();
    QTRY_VERIFY(page->playerView()->rate() > 0);

    // Paused by the user: it stays paused.
    QTest::mouseClick(page->playPauseButton(), Qt::LeftButton);
    QTRY_COMPARE(page->playerView()->rate(), 0.0f);
    page->StopBeforeEnteringBackground();
    QVERIFY(page->videoPausedBeforeBackground());
    page->ResumeAfterEnteringForeground();
    QTest::qWait(200);
    QCOMPARE(page->playerView()->rate(), 0.0f);

    // Compare on a video lets frames through untouched.
    page->compareBtnDown();
    QVERIFY(!f_.state->enableProcessingPipeline);
    page->compareBtnUp();
    QVERIFY(f_.state->enableProcessingPipeline);

    // An edit's button shows the movie's first frame through its look.
    QTest::mouseClick(page->findChild<QPushButton*>("myEditsButton"), Qt::LeftButton);
    EditsPanel* edits = page->findChild<EditsPanel*>();
    QVERIFY(edits && edits->actions().NewEditConfirm("Movie look"));
    QTRY_VERIFY(edits->strip()->count() == 2 && edits->thumbnailsWaiting() == 0);
    const QImage thumbnail = edits->strip()->button(1)->picture();
    QVERIFY(!thumbnail.isNull() && thumbnail.width() > 1);
    QVERIFY(thumbnail.pixel(0, 0) != thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2));
  }

  void aMissingHandedOverFileIsNamedAndClosingEndsTheHandOff() {
    f_.edit->extensionFilename = "gone";
    f_.edit->fileExtension = "jpg";
    f_.edit->tempFileName = "0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
    f_.edit->isVideo = "no";
    EditorPage* page = open(std::nullopt);
    QVERIFY(!page->opened());
    QVERIFY2(page->failureMessage().contains("cannot be found"), qPrintable(page->failureMessage()));
    QVERIFY(page->findChild<QLabel*>("editorFailure")->isVisible());

    bool closed = false;
    connect(page, &EditorPage::closeRequested, this, [&closed] { closed = true; });
    QTest::mouseClick(page->findChild<QPushButton*>("qelCloseButton"), Qt::LeftButton);
    QVERIFY(closed);
    QVERIFY(!f_.edit->extensionFilename);
  }

  void closingKeepsTheLookForTheNextSession() {
    const fs::path photo = testMedia("bug725582-testrotate.jpg");
    REQUIRE_MEDIA(photo);
    EditorPage* page = open(importOne(photo));
    QVERIFY(waitForFrame());
    // After a crop the next drawn frame posts the crop notification, once.
    int cropNotifications = 0;
    auto& center = dispatch::NotificationCenter::defaultCenter();
    const auto token = center.addObserver("CropRotateNotification", [&](const dispatch::Notification&) { ++cropNotifications; });
    page->setCropRedrawPending();
    page->TriggerImageProcessing();
    QVERIFY(waitForFrame());
    page->TriggerImageProcessing();
    QVERIFY(waitForFrame());
    center.removeObserver(token);
    QCOMPARE(cropNotifications, 1);
    // A slider dragged faster than frames are drawn: its last value is the one kept.
    for (int position = 1; position <= 40; ++position) page->toolValueChanged("FADE", position);
    page->toolTouchUp("FADE", 40);
    QTRY_VERIFY(page->session().rendersWaiting() == 0);
    QVERIFY(page->session().mostRendersWaiting() <= 2);
    page->closeButtonClick();
    QVERIFY(PresetContainsNonDefaultValues(f_.presets->activePreset));
    QVERIFY(f_.presets->activePreset.isFadeNonDefault);
  }
};

QTEST_MAIN(EditorPageTest)
#include "EditorPageTest.moc"
