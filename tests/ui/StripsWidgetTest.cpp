// The film and tool strips in the editor on the offscreen platform, with a real photo of
// the test media: films tapped across categories, "None", sliders moved with the mouse
// and the keyboard, a double-click reset, the snap of a two-sided slider, the date-stamp
// switch and the dust re-roll, each checked in the pipeline state and in the drawn frame
// against orvane-cli's preview render of the same look; a slider dragged faster than
// frames are drawn; a look restored onto the strips; the films' thumbnails; keyboard and
// accessible names; the tablet sizes; and a video's sliders.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "catalog/CatalogLookups.h"
#include "catalog/JsonRecord.h"
#include "catalog/LookCapture.h"
#include "catalog/UserDefaultsManager.h"
#include "pipeline/ToolValueScales.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/DurableFile.h"
#include "platform/image/io/ImageFile.h"
#include "platform/photos/Importer.h"
#include "tests/support/TempDir.h"
#include "tests/ui/EditorTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/editor/AdjustmentsPanel.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/EditorStrips.h"
#include "ui/editor/FilmNameLabel.h"
#include "ui/editor/FilmStripView.h"
#include "ui/editor/RenderView.h"
#include "ui/editor/SaveChoreography.h"
#include "ui/kit/AnimationTime.h"
#include "ui/kit/CategoryCarousel.h"
#include "ui/shell/QtMainQueue.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;
using ui_test::testMedia;

class StripsWidgetTest : public QObject {
  Q_OBJECT

 private:
  ui_test::EditorFixture f_;
  fs::path photo_;

  EditorPage& open(const fs::path& file, QSize size = {390, 760}) {
    EditorPage* page = f_.open(f_.services(), f_.importOne(file), size);
    page->activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(page)); }();
    settle();
    return *page;
  }

  EditorStrips& strips() { return *f_.page->strips(); }
  AdjustmentsPanel& adjustments() { return *strips().adjustments(); }
  ToolSlider* slider(bool second = false) { return adjustments().slider(second); }
  QELTool& tool(const char* name) { return *toolNamed(&f_.page->session().tools(), name); }

  // Every render asked for is drawn and nothing more is waiting.
  void settle() { static_cast<void>(f_.settle()); }

  void tapFilm(int index) {
    ButtonStrip* strip = strips().filmStrip()->strip();
    QTest::mouseClick(strip->button(index), Qt::LeftButton);
    settle();
  }

  void tapTool(const char* name) {
    ButtonStrip* strip = adjustments().toolStrip()->strip();
    const int index = strips().toolState().indexOf(name);
    QVERIFY(index >= 0);
    strip->setContentOffset(index * strip->buttonWidth() - 20.0);
    QTest::mouseClick(strip->button(index), Qt::LeftButton);
    QCOMPARE(strips().toolState().toolName, std::string(name));
  }

  QPoint sliderPoint(int value, bool second = false) {
    return {int(std::lround(slider(second)->xForValue(value))), slider(second)->height() / 2};
  }

  // The frame on screen against orvane-cli's preview of the page's look.
  void drawnFrameMatchesTheCommandLine() {
    settle();
    EditorSession& session = f_.page->session();
    const img::Bitmap shown = f_.page->renderView()->picture();
    QVERIFY(!shown.empty());
    const QImage grabbed = f_.page->renderView()->grab().toImage();
    const QSize drawable = f_.page->renderView()->drawableSize();

    testing_support::TempDir dir;
    const FilmChoice film = session.chosenFilm();
    const QELPreset look = ConstructLook(&session.tools(), false, {film.lookupName, film.displayName},
                                         f_.state->dustTextureName);
    QVERIFY(!foundation::writeFileDurably(dir / "look.json", json::encode(look)));
    const bool stamp = f_.state->timestampSwitchState && tool("DATE STAMP").currentValue == 1.0f;
    const fs::path out = dir / "preview.png";
    // The command line fits the picture into a 3:4 box as wide as its screen: a box in
    // which it comes out at the size shown.
    const bool wide = shown.width() * 4 >= shown.height() * 3;
    const int screenWidth = wide ? shown.width() : int(std::lround(shown.height() * 0.75));
    const std::string command = "ORVANE_SCREEN_WIDTH=" + std::to_string(screenWidth) +
                                " ORVANE_SCREEN_SCALE=1 ORVANE_SCREEN_NATIVE_SCALE=1 " + ORVANE_CLI + " render " +
                                photo_.string() + " " + out.string() + " --preview --look " +
                                (dir / "look.json").string() + (stamp ? " --date-stamp" : "") + " 2>&1";
    const auto run = testing_support::runCommand(command);
    QVERIFY2(run.status == 0, run.output.c_str());
    const auto reference = img::readImage(out);
    QVERIFY(reference);
    QCOMPARE(reference->bitmap.width(), shown.width());
    QCOMPARE(reference->bitmap.height(), shown.height());
    const auto difference = ui_test::drawnFrameDifference(grabbed, reference->bitmap, drawable, 3, 1);
    QVERIFY(difference.samples > 1000);
    QVERIFY2(difference.mean < 1.5, qPrintable(QString::number(difference.mean)));
  }

 private slots:
  void initTestCase() {
    QVERIFY(f_.setUp());
    setKitAnimationTimeScale(0);
    photo_ = testMedia("bug725582-testrotate.jpg");
  }

  void cleanupTestCase() { f_.tearDown(); }

  void init() {
    f_.renew();
    UserDefaultsManager::SaveDateStampState("NO", *f_.store);
    f_.store->remove(UserDefaultsManager::kFilmCategory);
  }

  void cleanup() { f_.closePage(); }

  void filmsAcrossCategoriesAreDrawnAsTheCommandLineRendersThem() {
    REQUIRE_MEDIA(photo_);
    EditorPage& page = open(photo_);
    QVERIFY2(page.opened(), qPrintable(page.failureMessage()));
    CategoryCarousel* carousel = strips().carousel();
    FilmStripView* films = strips().filmStrip();
    QCOMPARE(carousel->currentStringValue(), QString("NEGATIVE"));
    QCOMPARE(films->strip()->count(), 10);
    QVERIFY(films->strip()->button(0)->isSelected());  // "None"

    // Every film's thumbnail of this photo arrives without holding the editor up.
    QTRY_VERIFY_WITH_TIMEOUT(strips().thumbnails().finished(), 20000);
    QTRY_VERIFY(films->hasThumbnail(strips().filmState().buttons()[3].lookupName));
    QVERIFY(!films->strip()->button(3)->picture().isNull());

    tapFilm(2);
    const QELFilmButton chosen = strips().filmState().buttons()[2];
    QCOMPARE(f_.state->currentLookupName.value_or(""), chosen.lookupName);
    QVERIFY(films->strip()->button(2)->isSelected());
    QVERIFY(!films->strip()->button(0)->isSelected());
    QCOMPARE(strips().filmNameLabel()->text(), QString::fromStdString(chosen.lookupDisplayName));
    QVERIFY(page.findChild<QLabel*>("filmIndicatorButton")->isVisible());
    drawnFrameMatchesTheCommandLine();

    // The next category by its arrow: a new strip, the category kept for the next session.
    QTest::mouseClick(carousel->rightArrow(), Qt::LeftButton);
    QCOMPARE(carousel->currentStringValue(), QString("SLIDE"));
    QCOMPARE(strips().filmState().buttons()[1].lookupId.rfind("sld_", 0), 0u);
    QCOMPARE(f_.store->get(UserDefaultsManager::kFilmCategory), std::optional<std::string>("1"));
    QCOMPARE(films->strip()->selectedIndex(), -1);  // the film on the picture is a negative
    tapFilm(5);
    QCOMPARE(f_.state->currentLookupName.value_or(""), strips().filmState().buttons()[5].lookupName);
    drawnFrameMatchesTheCommandLine();

    // Black and white from the keyboard: the carousel, then the strip.
    carousel->setFocus();
    QTest::keyClick(carousel, Qt::Key_Right);
    QTest::keyClick(carousel, Qt::Key_Right);
    QCOMPARE(carousel->currentStringValue(), QString("BW"));
    films->strip()->setFocus();
    QTest::keyClick(films->strip(), Qt::Key_Home);
    QTest::keyClick(films->strip(), Qt::Key_Right);
    QTest::keyClick(films->strip(), Qt::Key_Return);
    settle();
    QCOMPARE(f_.state->currentLookupName.value_or(""), strips().filmState().buttons()[1].lookupName);
    QVERIFY(f_.state->isBWFilterApplied);
    drawnFrameMatchesTheCommandLine();

    // The selected film again reports nothing; "None" takes the film away.
    const std::uint64_t before = page.session().TriggerImageProcessing();
    settle();
    QSignalSpy frames(&page, &EditorPage::frameShown);
    QTest::keyClick(films->strip(), Qt::Key_Return);
    QTest::qWait(100);
    QCOMPARE(frames.count(), 0);
    QVERIFY(before > 0);
    tapFilm(0);
    QCOMPARE(f_.state->currentLookupName.value_or(""), std::string("lookup.png"));
    QVERIFY(!f_.state->isBWFilterApplied);
    QVERIFY(!page.findChild<QLabel*>("filmIndicatorButton")->isVisible());
    drawnFrameMatchesTheCommandLine();
  }

  void slidersMoveResetSnapAndAreDrawnAsTheCommandLineRendersThem() {
    REQUIRE_MEDIA(photo_);
    EditorPage& page = open(photo_);
    tapFilm(3);
    page.adjustmentsButtonClick();
    QCOMPARE(strips().toolState().toolName, std::string("BRIGHTNESS"));  // the first tool, tapped for the sliders

    // FADE with the mouse: a press on the track, a drag, the release.
    tapTool("FADE");
    QCOMPARE(slider()->minimum(), 0);
    QCOMPARE(slider()->maximum(), 100);
    QCOMPARE(slider()->labelText(), QString("FADE"));
    QCOMPARE(slider()->track(), ToolSlider::Track::WhiteOnGrey);
    QVERIFY(!slider(true)->isVisible());
    QTest::mousePress(slider(), Qt::LeftButton, {}, sliderPoint(20));
    QCOMPARE(adjustments().valueLabelOpacity(), 1.0);
    QTest::mouseMove(slider(), sliderPoint(30));
    QTest::mouseMove(slider(), sliderPoint(42));
    QTest::mouseRelease(slider(), Qt::LeftButton, {}, sliderPoint(42));
    QCOMPARE(slider()->value(), 42);
    QCOMPARE(adjustments().valueLabel()->text(), QString("42"));
    QCOMPARE(adjustments().valueLabelOpacity(), 0.0);
    QCOMPARE(tool("FADE").currentValue, HelperManager::convertUIMeasureToFilterValue(tool("FADE"), 42, false, false));
    const int fade = strips().toolState().indexOf("FADE");
    QVERIFY(adjustments().toolStrip()->strip()->button(fade)->isMarkVisible());
    QVERIFY(page.findChild<QLabel*>("toolIndicatorButton")->isVisible());
    drawnFrameMatchesTheCommandLine();

    // The keyboard: Up one, Shift+Up ten.
    slider()->setFocus();
    QTest::keyClick(slider(), Qt::Key_Up);
    QTest::keyClick(slider(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(slider(), Qt::Key_Down);
    settle();
    QCOMPARE(slider()->value(), 52);
    QCOMPARE(tool("FADE").currentValue, HelperManager::convertUIMeasureToFilterValue(tool("FADE"), 52, false, false));
    // A drag begun right after a key keeps the value in sight until it is let go.
    QTest::keyClick(slider(), Qt::Key_Up);
    QTest::mousePress(slider(), Qt::LeftButton, {}, sliderPoint(52));
    QTest::qWait(900);  // past the key's flash of the value
    QCOMPARE(adjustments().valueLabelOpacity(), 1.0);
    QTest::mouseRelease(slider(), Qt::LeftButton, {}, sliderPoint(52));
    QCOMPARE(adjustments().valueLabelOpacity(), 0.0);
    settle();
    drawnFrameMatchesTheCommandLine();

    // The film's strength, from the keyboard.
    tapTool("STRENGTH");
    QCOMPARE(slider()->value(), 100);
    slider()->setFocus();
    for (int i = 0; i < 4; ++i) QTest::keyClick(slider(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(tool("STRENGTH").currentValue, 60.0f);
    drawnFrameMatchesTheCommandLine();
    tapTool("FADE");

    // A double-click resets; a drag right after it stays at the default.
    QTest::mouseDClick(slider(), Qt::LeftButton, {}, sliderPoint(52));
    QCOMPARE(slider()->value(), 0);
    QCOMPARE(tool("FADE").currentValue, tool("FADE").defaultValue);
    QVERIFY(!adjustments().toolStrip()->strip()->button(fade)->isMarkVisible());
    QTest::mousePress(slider(), Qt::LeftButton, {}, sliderPoint(0));
    QTest::mouseMove(slider(), sliderPoint(25));
    QTest::mouseRelease(slider(), Qt::LeftButton, {}, sliderPoint(25));
    QCOMPARE(tool("FADE").currentValue, tool("FADE").defaultValue);
    QCOMPARE(slider()->value(), 0);
    drawnFrameMatchesTheCommandLine();

    // A two-sided slider let go near its middle lands on it; further away it stays.
    tapTool("BRIGHTNESS");
    QCOMPARE(slider()->track(), ToolSlider::Track::TransparentGrey);
    QVERIFY(slider()->isCentreMarkShown());
    QCOMPARE(slider()->centreMarkPosition(), 0);
    for (const auto& [released, kept] : {std::pair{4, 0}, {-5, 0}, {30, 30}}) {
      QTest::mousePress(slider(), Qt::LeftButton, {}, sliderPoint(released));
      QTest::mouseRelease(slider(), Qt::LeftButton, {}, sliderPoint(released));
      QCOMPARE(slider()->value(), kept);
      QCOMPARE(tool("BRIGHTNESS").currentValue == tool("BRIGHTNESS").defaultValue, kept == 0);
    }
    drawnFrameMatchesTheCommandLine();

    // GRAIN's two sliders (its texture is random, so only the values are compared).
    tapTool("GRAIN");
    QVERIFY(slider(true)->isVisible());
    QCOMPARE(slider(true)->labelText(), QString("SIZE"));
    QTest::mouseClick(slider(true), Qt::LeftButton, {}, sliderPoint(-20, true));
    QCOMPARE(tool("GRAIN").currentValue2, HelperManager::convertUIMeasureToFilterValue(tool("GRAIN"), -20, true, false));
    QTest::mouseDClick(slider(true), Qt::LeftButton, {}, sliderPoint(-20, true));
    QCOMPARE(tool("GRAIN").currentValue2, tool("GRAIN").defaultValue2);

    // Delete on the tool strip resets the selected tool.
    tapTool("BRIGHTNESS");
    QCOMPARE(slider()->value(), 30);
    adjustments().toolStrip()->strip()->setFocus();
    QTest::keyClick(adjustments().toolStrip()->strip(), Qt::Key_Delete);
    QCOMPARE(tool("BRIGHTNESS").currentValue, tool("BRIGHTNESS").defaultValue);
    QCOMPARE(slider()->value(), 0);
    // Right and Enter choose the next tool; Up moves its slider.
    QTest::keyClick(adjustments().toolStrip()->strip(), Qt::Key_Right);
    QTest::keyClick(adjustments().toolStrip()->strip(), Qt::Key_Enter);
    QCOMPARE(strips().toolState().toolName, std::string("CONTRAST"));
    QTest::keyClick(adjustments().toolStrip()->strip(), Qt::Key_Up);
    QCOMPARE(slider()->value(), 1);
    QVERIFY(tool("CONTRAST").currentValue != tool("CONTRAST").defaultValue);
    drawnFrameMatchesTheCommandLine();
  }

  void dateStampAndDustAreDrawnAsTheCommandLineRendersThem() {
    REQUIRE_MEDIA(photo_);
    EditorPage& page = open(photo_);
    page.adjustmentsButtonClick();
    tapTool("DATE STAMP");
    QVERIFY(adjustments().showsDateStamp());
    ToggleSwitch* stamp = adjustments().dateStampSwitch();
    QVERIFY(!stamp->isChecked());
    QTest::mouseClick(stamp, Qt::LeftButton);
    QVERIFY(stamp->isChecked());
    QCOMPARE(tool("DATE STAMP").currentValue, 1.0f);
    QVERIFY(f_.state->timestampSwitchState);
    QCOMPARE(f_.store->get(UserDefaultsManager::kDateStamp), std::optional<std::string>("YES"));
    QVERIFY(!page.findChild<QLabel*>("toolIndicatorButton")->isVisible());  // the stamp alone is no tool change
    drawnFrameMatchesTheCommandLine();
    stamp->setFocus();
    QTest::keyClick(stamp, Qt::Key_Space);
    QVERIFY(!stamp->isChecked());
    QCOMPARE(tool("DATE STAMP").currentValue, 0.0f);
    QCOMPARE(f_.store->get(UserDefaultsManager::kDateStamp), std::optional<std::string>("NO"));
    drawnFrameMatchesTheCommandLine();

    // The dice shows with DUST only; at its default it raises DUST to the maximum.
    tapTool("DUST");
    QAbstractButton* dice = adjustments().diceButton();
    QVERIFY(dice->isVisible());
    const std::string texture = f_.state->dustTextureName;
    QTest::mouseClick(dice, Qt::LeftButton);
    QVERIFY(f_.state->dustTextureName != texture);
    QCOMPARE(tool("DUST").currentValue, tool("DUST").maxValue);
    QCOMPARE(slider()->value(), 100);
    drawnFrameMatchesTheCommandLine();
    // Changed already: the texture alone changes.
    QTest::mouseClick(slider(), Qt::LeftButton, {}, sliderPoint(-60));
    const float kept = tool("DUST").currentValue;
    QTest::mouseClick(dice, Qt::LeftButton);
    QCOMPARE(tool("DUST").currentValue, kept);
    drawnFrameMatchesTheCommandLine();
    tapTool("FADE");
    QVERIFY(!dice->isVisible());
  }

  void aFastDragNeverBuildsABacklogAndEndsOnItsLastValue() {
    REQUIRE_MEDIA(photo_);
    EditorPage& page = open(photo_);
    page.adjustmentsButtonClick();
    tapTool("SATURATION");
    QTest::mousePress(slider(), Qt::LeftButton, {}, sliderPoint(-90));
    for (int v = -90; v <= 90; v += 3) QTest::mouseMove(slider(), sliderPoint(v));
    QTest::mouseRelease(slider(), Qt::LeftButton, {}, sliderPoint(77));
    settle();
    QVERIFY2(page.session().mostRendersWaiting() <= 3, qPrintable(QString::number(page.session().mostRendersWaiting())));
    QCOMPARE(tool("SATURATION").currentValue,
             HelperManager::convertUIMeasureToFilterValue(tool("SATURATION"), 77, false, false));
    drawnFrameMatchesTheCommandLine();
  }

  void aRestoredLookSelectsItsFilmAndRefreshesTheStrips() {
    REQUIRE_MEDIA(photo_);
    EditorPage& page = open(photo_);
    page.adjustmentsButtonClick();
    tapTool("VIGNETTE");
    // A vintage film with a vignette, applied as a saved look is.
    std::optional<FilmMatch> vintage;
    for (const QELFilmCategory& c : page.session().films().qelFilmCategories)
      if (c.filterCategory == 4) vintage = FilmMatch{&c.qelFilmPacks[1].qelFilms[0], 4};
    QVERIFY(vintage);
    QELPreset look = f_.presets->activePreset;
    look.lookupName = vintage->film->lookupImageName;
    look.lookupDisplayName = vintage->film->filterName;
    look.vignette = 0.5f;
    look.isVignetteNonDefault = true;
    page.session().applyLook(look);
    QCOMPARE(strips().carousel()->currentIntValue(), 4);
    const QELFilmScrollView& films = strips().filmState();
    QCOMPARE(films.buttons()[std::size_t(films.selectedIndex())].lookupName, vintage->film->lookupImageName);
    QVERIFY(strips().filmStrip()->strip()->button(films.selectedIndex())->isSelected());
    QCOMPARE(slider()->value(), 50);
    const int vignette = strips().toolState().indexOf("VIGNETTE");
    QVERIFY(adjustments().toolStrip()->strip()->button(vignette)->isMarkVisible());
    drawnFrameMatchesTheCommandLine();
  }

  void everyControlIsNamedAndTheTabletTakesItsSizes() {
    REQUIRE_MEDIA(photo_);
    EditorPage& page = open(photo_);
    for (QWidget* panel : {page.panel(EditorPanel::Films), page.panel(EditorPanel::Adjustments)})
      for (QWidget* control : panel->findChildren<QWidget*>()) {
        const bool interactive = qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSlider*>(control) ||
                                 qobject_cast<ButtonStrip*>(control) || qobject_cast<CategoryCarousel*>(control);
        if (interactive) QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
      }
    QCOMPARE(strips().filmStrip()->strip()->buttonHeight(), 112);
    QCOMPARE(adjustments().toolStrip()->strip()->buttonWidth(), 95);  // a 390 x 844 phone: class 5
    page.resize(1100, 760);
    QTRY_COMPARE(page.layoutKind(), LayoutKind::Tablet);
    QCOMPARE(adjustments().toolStrip()->strip()->buttonWidth(), 99);
    QCOMPARE(strips().filmStrip()->strip()->count(), 10);
    QCOMPARE(strips().filmStrip()->strip()->button(9)->geometry().x(), 9 * 99);
  }

  void aVideosSlidersKeepTakingValues() {
    const fs::path movie = testMedia("VID_20191220_170832.mp4");
    REQUIRE_MEDIA(movie);
    EditorPage& page = open(movie);
    QVERIFY(page.session().isVideo());
    page.adjustmentsButtonClick();
    tapTool("FADE");
    for (const int v : {10, 20, 30}) {
      QTest::mouseClick(slider(), Qt::LeftButton, {}, sliderPoint(v));
      QTest::qWait(20);
    }
    QTRY_COMPARE(tool("FADE").currentValue, HelperManager::convertUIMeasureToFilterValue(tool("FADE"), 30, false, false));
    QTRY_VERIFY_WITH_TIMEOUT(strips().thumbnails().finished(), 20000);
    QCOMPARE(strips().thumbnails().failure(), std::string());
    QVERIFY(strips().filmStrip()->hasThumbnail("lookup.png"));
  }
};

QTEST_MAIN(StripsWidgetTest)
#include "StripsWidgetTest.moc"
