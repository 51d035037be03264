// The crop panel and the preview's zoom on the offscreen platform, through their real
// widgets: a crop at each ratio and a straightening, each exported into the library and
// compared with orvane-cli render --crop of the same geometry; a zoom to 100 % moved to
// a corner, whose drawn region is the full-resolution render's pixels there, with
// compare while zoomed and the reset on closing; and the zoom's limits under many
// gestures of every kind.
#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "catalog/UserDefaultsManager.h"
#include "editor/CropDescription.h"
#include "output/PhotoExport.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/FilterChain.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/photos/Importer.h"
#include "tests/support/TempDir.h"
#include "tests/ui/EditorTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/editor/CropRotatePanel.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/RenderView.h"
#include "ui/editor/RotationWheelView.h"
#include "ui/editor/SaveChoreography.h"
#include "ui/editor/ViewportZoomController.h"
#include "ui/kit/PageStack.h"
#include "ui/kit/PressableButton.h"
#include "ui/output/ExportScreen.h"
#include "ui/shell/QtMainQueue.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;

namespace {

// The largest difference of a colour channel between two pictures of the same size.
int largestDifference(const img::Bitmap& a, const img::Bitmap& b, int bx = 0, int by = 0) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(a.row(y)[4 * x + c]) - int(b.row(y + by)[4 * (x + bx) + c])));
  return most;
}

// A photo with detail everywhere, larger than the viewport.
fs::path detailedPhoto(const fs::path& dir) {
  img::Bitmap b = img::Bitmap::make(1600, 1200, img::PixelFormat::RGBA8);
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = std::uint8_t(x * 3 + (y >> 3)), p[1] = std::uint8_t((x ^ y) * 5), p[2] = std::uint8_t(y * 2 + (x >> 4));
      p[3] = 255;
    }
  const fs::path file = dir / "detail.png";
  img::writeImage(b, file, img::WriteFormat::PNG, img::Properties::object());
  return file;
}

}  // namespace

class CropZoomTest : public QObject {
  Q_OBJECT

 private:
  ui_test::EditorFixture f_;

  photos::Asset importOne(const fs::path& file) { return f_.importOne(file); }

  EditorPage* open(const photos::Asset& asset) {
    EditorPage* page = f_.open(f_.services([](const std::string&) {}), asset, {390, 760});
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!page->renderView()->picture().empty(), 20000); }();
    QTest::qWait(200);  // the settled layout's re-render
    page->session().waitForRenders();
    return page;
  }

  // The look of these tests: a film and two tools, nothing random (no grain, no dust).
  void setLook(EditorPage* page) {
    QVERIFY(page->session().selectFilmNamed("Kiteday 100"));
    QVERIFY(page->session().setSliderPosition("FADE", 30, false, nullptr));
    QVERIFY(page->session().setSliderPosition("VIGNETTE", 40, false, nullptr));
  }

  // The full-resolution render of the session, made on its render queue.
  img::Bitmap fullRender() {
    img::Bitmap out;
    f_.state->imageProcessingQueue.sync([&] {
      const img::Image image = HelperManager::processCoreImageFiltersInnerFunction(false, *f_.state, {}, false);
      if (const auto bitmap = f_.state->renderContext().render(image, image.extent(), img::PixelFormat::RGBA8)) out = *bitmap;
    });
    return out;
  }

  void drag(QWidget* target, QPoint from, QPoint step, int steps) {
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
      QMouseEvent move(QEvent::MouseMove, QPointF(from + step * i), target->mapToGlobal(QPointF(from + step * i)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, from + step * steps);
  }

 private slots:
  void initTestCase() {
    QVERIFY(f_.setUp());
    PageStack::setAnimationsEnabled(false);
  }

  void cleanupTestCase() { f_.tearDown(); }

  void init() {
    f_.renew();
    UserDefaultsManager::SaveDateStampState("NO", *f_.store);  // as the command line renders by default
  }

  void cleanup() { f_.closePage(); }

  void eachRatioAndAStraighteningExportAsTheCommandLineRendersThem() {
    const fs::path photo = ui_test::testMedia("bug725582-testrotate.jpg");  // stored on its side
    REQUIRE_MEDIA(photo);
    EditorPage* page = open(importOne(photo));
    setLook(page);
    CropRotatePanel* panel = page->cropPanel();
    QVERIFY(panel);
    auto* cropButton = page->findChild<QWidget*>("CropRotateButton");
    QVERIFY(cropButton->isVisible());
    testing_support::TempDir dir;

    struct Case {
      int ratio;       // -1: the photo's own proportions
      double degrees;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {-1, -12.5}};
    for (const Case& c : cases) {
      const QString label = QString("ratio %1 at %2").arg(c.ratio).arg(c.degrees);
      QTest::mouseClick(cropButton, Qt::LeftButton);
      QVERIFY(panel->isVisible());
      if (c.ratio >= 0) {
        QTest::mouseClick(panel->ratioButton(c.ratio), Qt::LeftButton);
        QVERIFY(panel->ratioButton(c.ratio)->isChecked());
      } else {
        QTest::mouseClick(panel->ratioButton(6), Qt::LeftButton);  // tapped again: no ratio
        QTest::mouseClick(panel->rotateButton(), Qt::LeftButton);
        QVERIFY(panel->wheel()->isVisible());
        panel->wheel()->settle(panel->tool().wheel().offsetForAngle(c.degrees));
      }
      QTest::mouseClick(panel->useButton(), Qt::LeftButton);
      // The panel goes once the editor has drawn the cropped picture.
      QTRY_VERIFY2_WITH_TIMEOUT(!panel->isVisible(), qPrintable(label), 20000);
      QVERIFY2(panel->message().isEmpty(), qPrintable(panel->message()));
      const CropGeometry crop = panel->tool().cropGeometry();
      QVERIFY(crop.wasImageCroppedOrRotated);
      QCOMPARE(f_.state->unprocessedImage.width() > 0, true);

      // Exported as a PNG into the library, as "NEW" saves it.
      page->session().waitForRenders();
      f_.state->photoExportOption = "250";
      std::optional<std::string> saved;
      PhotoExportSession session = page->photoExportSession([&saved](bool ok, const std::string& id) {
        saved = ok ? id : std::string();
      });
      cameraRollButtonLogic(session);
      QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 20000);
      QVERIFY2(!saved->empty(), qPrintable(label));
      const auto file = f_.library->fileFor(*f_.library->asset(*saved), photos::Version::Current);
      QVERIFY(file);
      const auto exported = img::readImage(file->file);
      QVERIFY(exported);

      const fs::path out = dir / ("cli-" + std::to_string(c.ratio) + ".png");
      const std::string command = std::string(ORVANE_CLI) + " render " + photo.string() + " " + out.string() +
                                  " --film 'Kiteday 100' --set FADE=30 --set VIGNETTE=40 --crop '" + describeCrop(crop) +
                                  "' 2>&1";
      const auto run = testing_support::runCommand(command);
      QVERIFY2(run.status == 0, run.output.c_str());
      const auto reference = img::readImage(out);
      QVERIFY(reference);
      QCOMPARE(exported->bitmap.width(), int(crop.rectSizeProperty.width));
      QCOMPARE(exported->bitmap.height(), int(crop.rectSizeProperty.height));
      QCOMPARE(reference->bitmap.width(), exported->bitmap.width());
      QCOMPARE(reference->bitmap.height(), exported->bitmap.height());
      const int difference = largestDifference(exported->bitmap, reference->bitmap);
      QVERIFY2(difference <= 1, qPrintable(label + ": " + QString::number(difference)));
    }
  }

  void thePanelFollowsTheWindowAndTheKeyboard() {
    testing_support::TempDir dir;
    EditorPage* page = open(importOne(detailedPhoto(dir.path())));
    CropRotatePanel* panel = page->cropPanel();
    QTest::mouseClick(page->findChild<QWidget*>("CropRotateButton"), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    for (QWidget* w : panel->findChildren<QWidget*>())
      if (w->focusPolicy() & Qt::TabFocus) QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));

    // The strip answers Left and Right, and Space chooses.
    panel->ratioButton(0)->setFocus();
    QTest::keyClick(panel->ratioButton(0), Qt::Key_Right);
    QTest::keyClick(panel->ratioButton(1), Qt::Key_Right);
    QVERIFY(panel->ratioButton(2)->hasFocus());
    QTest::keyClick(panel->ratioButton(2), Qt::Key_Space);
    QCOMPARE(*panel->tool().selectedRatio(), 2);
    // The wheel answers its keys: a degree, five, back to 0 (never through it).
    QTest::mouseClick(panel->rotateButton(), Qt::LeftButton);
    panel->wheel()->setFocus();
    QTest::keyClick(panel->wheel(), Qt::Key_PageUp);
    QTest::keyClick(panel->wheel(), Qt::Key_Left);
    QCOMPARE(panel->tool().wheel().angleDegrees(), 4.0);
    for (int i = 0; i < 5; ++i) QTest::keyClick(panel->wheel(), Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(std::fabs(panel->tool().wheel().angleDegrees() - 4.5) < 1e-9);
    for (int i = 0; i < 4; ++i) QTest::keyClick(panel->wheel(), Qt::Key_Left);
    QVERIFY(std::fabs(panel->tool().wheel().angleDegrees() - 0.5) < 1e-9);
    QTest::keyClick(panel->wheel(), Qt::Key_Left);
    QCOMPARE(panel->tool().wheel().angleDegrees(), 0.0);  // a step across zero stops on it
    // A press catches a gliding wheel: the glide ends there, and the wheel settles anew
    // where it is let go.
    PageStack::setAnimationsEnabled(true);
    panel->wheel()->settle(panel->tool().wheel().offsetForAngle(-3));
    QVERIFY(panel->wheel()->settling());
    const QPoint middle = panel->wheel()->rect().center();
    QTest::mousePress(panel->wheel(), Qt::LeftButton, {}, middle);
    QVERIFY(!panel->wheel()->settling());
    QTest::qWait(20);
    QTest::mouseRelease(panel->wheel(), Qt::LeftButton, {}, middle);
    QTRY_VERIFY(!panel->wheel()->settling());
    PageStack::setAnimationsEnabled(false);
    QTest::keyClick(panel->wheel(), Qt::Key_Home);
    QCOMPARE(panel->tool().wheel().angleDegrees(), 0.0);

    // A wide window: the tablet twin, the frame and the wheel laid out again.
    QTest::keyClick(panel->wheel(), Qt::Key_PageUp);
    page->resize(1194, 760);
    QTRY_COMPARE(panel->tool().layout(), CropLayout::Tablet);
    QTRY_VERIFY(panel->tool().scrollView().bounds.width > 1000);
    QCOMPARE(panel->geometry(), page->rect());
    QCOMPARE(panel->tool().wheel().angleDegrees(), 5.0);
    QCOMPARE(*panel->tool().selectedRatio(), 2);
    const img::Size frame = panel->tool().cropGrid(), bounds = panel->tool().scrollView().bounds;
    QVERIFY(frame.width <= bounds.width && frame.height <= bounds.height);
    QVERIFY(frame.width == bounds.width || frame.height == bounds.height);
    page->resize(390, 760);
    QTRY_COMPARE(panel->tool().layout(), CropLayout::Phone);

    // Esc leaves without a crop, before the window's own Esc (which closes the editor)
    // hears of it, and Ctrl+E does not export what the panel covers; Ctrl+Enter uses it.
    QShortcut windowEscape(QKeySequence(Qt::Key_Escape), page);
    int editorClosings = 0;
    connect(&windowEscape, &QShortcut::activated, this, [&editorClosings] { ++editorClosings; });
    QTest::keyClick(panel->wheel(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!page->exportScreen()->exportInProgress());
    QTest::keyClick(panel->wheel(), Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    QCOMPARE(editorClosings, 0);
    QVERIFY(!panel->tool().wasImageCroppedOrRotated());
    QTest::mouseClick(page->findChild<QWidget*>("CropRotateButton"), Qt::LeftButton);
    QTest::keyClick(panel->wheel(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(panel->waiting());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 20000);
    QVERIFY(panel->tool().wasImageCroppedOrRotated());
  }

  void aZoomTo100PercentAtACornerShowsItsFullResolutionPixels() {
    testing_support::TempDir dir;
    EditorPage* page = open(importOne(detailedPhoto(dir.path())));
    setLook(page);
    // Every stage that reads around its pixels, and the textures (kept for the session).
    for (const auto& [tool, position] : {std::pair{"SHARPEN", 20}, {"CLARITY", 30}, {"GRAIN", 40},
                                         {"VINTAGE LENS", 30}, {"DUST", 40}})
      QVERIFY(page->session().setSliderPosition(tool, position, false, nullptr));
    page->TriggerImageProcessing();
    page->session().waitForRenders();
    ViewportZoomController* zoom = page->zoomController();
    bool shown = false;
    connect(zoom, &ViewportZoomController::zoomFrameShown, this, [&shown] { shown = true; });

    // The window grows just before Ctrl+1, while the viewport's resize still waits to
    // settle: the zoom is measured against the viewport as it is now.
    QWidget* viewPort = page->findChild<QWidget*>("viewPort");
    const int widthBefore = viewPort->width();
    page->resize(page->width() + 24, page->height());
    QCOMPARE(viewPort->width(), widthBefore + 24);
    const QSize drawable = page->renderView()->drawableSize();

    // Ctrl+1: one photo pixel on each screen pixel, then dragged to the top left corner.
    page->setFocus();
    QTest::keyClick(page, Qt::Key_1, Qt::ControlModifier);
    QVERIFY(f_.state->isPinch2ZoomEnabled);
    QCOMPARE(f_.state->viewportSize.width, double(drawable.width()));
    QCOMPARE(f_.state->viewportSize.height, double(drawable.height()));
    QCOMPARE(f_.state->mtkViewPinchMem * f_.state->hiresToViewPortScale, 1.0);
    QVERIFY2(!zoom->zoomViewShown(), "nothing is rendered while gestures run");
    drag(viewPort, viewPort->rect().center(), {3, 3}, 400);
    QTRY_VERIFY_WITH_TIMEOUT(shown, 20000);
    QVERIFY(zoom->zoomViewShown());
    // Still 100 % of the viewport, whose whole drawable the region fills.
    QCOMPARE(f_.state->mtkViewPinchMem * f_.state->hiresToViewPortScale, 1.0);
    const img::Rect region = f_.state->pinch2ZoomCropRect;
    QCOMPARE(int(region.width), drawable.width());
    QCOMPARE(int(region.height), drawable.height());
    QVERIFY2(region.x >= 0 && region.x <= 3 && region.y >= 0 && region.y <= 3,
             qPrintable(QString("%1, %2").arg(region.x).arg(region.y)));

    // The zoom view holds the full-resolution render's pixels of that corner.
    const img::Bitmap drawn = page->zoomView()->picture();
    const img::Bitmap full = fullRender();
    QCOMPARE(drawn.width(), int(region.width));
    QCOMPARE(drawn.height(), int(region.height));
    QCOMPARE(largestDifference(drawn, full, int(region.x), int(region.y)), 0);

    // Compare while zoomed is a press of 0.3 s, and shows the unedited region.
    auto* compare = page->findChild<PressableButton*>("toolButton");
    QTest::mousePress(compare, Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY2(!page->isComparing(), "a short press is not a compare while zoomed");
    QTRY_VERIFY(page->isComparing());
    QVERIFY(!zoom->zoomViewShown());
    const img::Bitmap unedited = page->stillView()->picture();
    QCOMPARE(unedited.width(), int(region.width));
    QTest::mouseRelease(compare, Qt::LeftButton);
    QVERIFY(!page->isComparing());
    QVERIFY(zoom->zoomViewShown());

    // A resize while zoomed goes back to the whole photo, and Ctrl+1 straight after it
    // is 100 % of the viewport as it is now.
    page->resize(page->width() + 24, page->height());
    QVERIFY(!f_.state->isPinch2ZoomEnabled);
    QVERIFY(!zoom->zoomViewShown());
    QVERIFY(page->renderView()->viewTransform().isIdentity());
    QTest::keyClick(page, Qt::Key_1, Qt::ControlModifier);
    QVERIFY(f_.state->isPinch2ZoomEnabled);
    QCOMPARE(f_.state->viewportSize.width, double(page->renderView()->drawableSize().width()));
    QCOMPARE(f_.state->mtkViewPinchMem * f_.state->hiresToViewPortScale, 1.0);

    // Closing the editor ends the zoom.
    page->navigateToStartScreen(false);
    QVERIFY(!f_.state->isPinch2ZoomEnabled);
    QCOMPARE(f_.state->mtkViewPinchMem, 1.0);
  }

  void theZoomLimitsHoldUnderRepeatedGestures() {
    testing_support::TempDir dir;
    EditorPage* page = open(importOne(detailedPhoto(dir.path())));
    QWidget* viewPort = page->findChild<QWidget*>("viewPort");
    ViewportZoomController* zoom = page->zoomController();
    const QPointF centre = viewPort->rect().center();
    const auto holds = [&](const char* after) {
      const double r = f_.state->hiresToViewPortScale, z = f_.state->mtkViewPinchMem;
      // The limit as the rule measures it (the region fitted into the viewport, whose
      // whole-pixel sides leave it a hair under z x r), and so never more than twice.
      QVERIFY2(!ImageProcessingManager::DoesZoomExceedMaxLimit(zoom->mainView(), {1600, 1200}, r,
                                                               f_.state->viewportSize, z).exceeds || z * r <= 2,
               after);
      QVERIFY2(z * r <= 2.01, qPrintable(QString("%1: %2 viewport pixels a photo pixel").arg(after).arg(z * r)));
      QVERIFY2(z >= 1, after);
      if (!f_.state->isPinch2ZoomEnabled) return;
      const img::Rect shown = f_.state->pinch2ZoomCropRect;
      // Inside the photo along each side the zoomed photo fills.
      if (1600 * z * r >= viewPort->width()) QVERIFY2(shown.x >= -1 && shown.maxX() <= 1601, after);
      if (1200 * z * r >= viewPort->height()) QVERIFY2(shown.y >= -1 && shown.maxY() <= 1201, after);
    };
    const auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers, QPoint pixels = {}) {
      for (int i = 0; i < 4; ++i) {
        QWheelEvent event(centre, viewPort->mapToGlobal(centre), pixels, QPoint(0, 120 * notches), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewPort, &event);
      }
      QTest::qWait(260);  // the run of wheel events ends
    };
    const auto nativePinch = [&](double step, int events) {
      const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
      for (int i = 0; i < events; ++i) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, device, 2, centre, centre, viewPort->mapToGlobal(centre), step,
                                  {});
        QApplication::sendEvent(viewPort, &event);
      }
      QNativeGestureEvent end(Qt::EndNativeGesture, device, 2, centre, centre, viewPort->mapToGlobal(centre), 0, {});
      QApplication::sendEvent(viewPort, &end);
    };
    page->setFocus();
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 12; ++i) {
        QTest::keyClick(page, Qt::Key_Plus, Qt::ControlModifier);
        holds("Ctrl+plus");
      }
      wheel(3, Qt::ControlModifier);
      holds("Ctrl+wheel");
      nativePinch(0.4, 10);
      holds("a touchpad pinch");
      drag(viewPort, centre.toPoint(), {-25, 17}, 30);
      holds("a drag");
      wheel(-1, Qt::NoModifier, {-300, 200});
      holds("a two-finger scroll");
      nativePinch(-0.3, 3);
      holds("a pinch out");
    }
    for (int i = 0; i < 40; ++i) QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(!f_.state->isPinch2ZoomEnabled);
    QCOMPARE(f_.state->mtkViewPinchMem, 1.0);
    QVERIFY(page->renderView()->viewTransform().isIdentity());
    // Ctrl+0 comes back from any zoom at once.
    QTest::keyClick(page, Qt::Key_1, Qt::ControlModifier);
    QVERIFY(f_.state->isPinch2ZoomEnabled);
    QTest::keyClick(page, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(!f_.state->isPinch2ZoomEnabled);
    QVERIFY(page->renderView()->viewTransform().isIdentity());
  }
};

QTEST_MAIN(CropZoomTest)
#include "CropZoomTest.moc"
