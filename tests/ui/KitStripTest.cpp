// The shared strip controls on the offscreen platform: the button strip's touch
// bookkeeping, its scroll towards the middle, selection, keyboard and long press, and
// the category carousel's endless pages, arrows and value rules.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "ui/kit/AnimationTime.h"
#include "ui/kit/ButtonStrip.h"
#include "ui/kit/CategoryCarousel.h"

using namespace orvane::ui;

namespace {

// Builds real button strips and carousels, drives them with synthetic clicks, keys and drags, and
// compares offsets, indices and signal counts. The strip tests start from a TestStrip, whose
// factory fixes each button at 99 x 112 points, so expected positions are multiples of 99. The
// carousel tests need no factory and set their categories directly. The animation scale is shared
// by all the tests: it is set to 0 before the first of them, so scrolls and page turns can be
// checked right after the call, and one test raises it for a moment.
class TitledFactory final : public StripButtonFactory {
 public:
  int buttonWidth() const override { return 99; }
  int buttonHeight() const override { return 112; }
  // The parent owns the button, as usual in Qt. Titles count from 0 like the index, so the first
  // button is "Film 0".
  StripButton* makeButton(int index, QWidget* parent) override {
    auto* b = new StripButton(parent);
    b->setText(QString("Film %1").arg(index));
    b->setAccessibleName(b->text());
    return b;
  }
};

// A strip of `count` titled buttons in a window `width` points wide.
struct TestStrip {
  // Declared before the strip, so it is built first and outlives the strip it is handed to.
  TitledFactory factory;
  ButtonStrip strip;
  TestStrip(int width, int count) {
    strip.resize(width, 112);
    strip.rebuild(factory, count);
    strip.show();
  }
};

}  // namespace

class KitStripTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once before the other slots. Without it the checks that read an offset or
  // page straight after a call would meet a scroll still under way.
  void initTestCase() { setKitAnimationTimeScale(0); }

  void buttonsSitSideBySide() {
    TestStrip test(375, 10);
    ButtonStrip& strip = test.strip;
    QCOMPARE(strip.count(), 10);
    QCOMPARE(strip.contentSize(), QSize(990, 112));
    for (int n : {0, 4, 9}) {
      // At offset 0 button n starts at n * 99, so button 4 covers 396 to 495 and ten buttons make
      // the 990 of the content size.
      QCOMPARE(strip.button(n)->geometry(), QRect(n * 99, 0, 99, 112));
      QCOMPARE(strip.button(n)->tag(), n);
    }
    QVERIFY(!strip.touch().shouldScroll);
    // Three buttons take 297 points, less than the 375 of the strip, so the rebuilt strip has to
    // rest at 0.
    strip.rebuild(test.factory, 3);
    QCOMPARE(strip.count(), 3);
    QCOMPARE(strip.contentOffset(), 0.0);
  }

  // x in the strip, offset before the touch -> button counted from 1, half, offset after.
  void scrollsTowardsTheMiddle_data() {
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("buttonIndex");
    QTest::addColumn<bool>("right");
    QTest::addColumn<double>("after");
    // Button 4 has its middle at 297 + 49.5 = 346.5, and taking off 187, half the strip in whole
    // points, gives 159.5.
    QTest::newRow("fourth button centred") << 0.0 << 300 << 4 << true << 159.5;
    // Point 860 of the content lies in button 9. Centring it would need 792 + 49.5 - 187 = 654.5,
    // beyond the largest offset, 990 - 375 = 615.
    QTest::newRow("right half near the end goes to the end") << 560.0 << 300 << 9 << true << 615.0;
    QTest::newRow("left half near the start goes to the start") << 90.0 << 20 << 2 << false << 0.0;
    QTest::newRow("left half further on centres") << 400.0 << 100 << 6 << false << 357.5;
    // Button 2 would be centred at 99 + 49.5 - 187 = -38.5, which is held at 0.
    QTest::newRow("a centred target before the start stops at 0") << 120.0 << 10 << 2 << false << 0.0;
  }
  void scrollsTowardsTheMiddle() {
    QFETCH(double, offset);
    QFETCH(int, x);
    QFETCH(int, buttonIndex);
    QFETCH(bool, right);
    QFETCH(double, after);
    TestStrip test(375, 10);
    ButtonStrip& strip = test.strip;
    strip.setContentOffset(offset);
    QCOMPARE(strip.contentOffset(), offset);
    QSignalSpy clicked(&strip, &ButtonStrip::buttonClicked);
    StripButton* touched = strip.button(buttonIndex - 1);
    // The row gives x in the strip, while the click needs the button's own coordinates: in the
    // first row 300 becomes 3, as button 4 starts at 297. The side touched is judged by the
    // strip's half, not the button's, so this still counts as right.
    QTest::mouseClick(touched, Qt::LeftButton, {}, touched->mapFrom(&strip, QPoint(x, 50)));
    QCOMPARE(strip.touch().buttonIndex, buttonIndex);
    QCOMPARE(strip.touch().isRightSideTouched, right);
    QVERIFY(strip.touch().shouldScroll);
    QCOMPARE(clicked.count(), 1);
    // The signal counts buttons from 0, the touch record from 1.
    QCOMPARE(clicked.at(0).at(0).toInt(), buttonIndex - 1);
    bool updated = false;
    strip.afterScrollFeed([&] { updated = true; });
    QVERIFY(updated);
    QCOMPARE(strip.contentOffset(), after);
  }

  void withoutATouchTheUpdateRunsAtOnce() {
    TestStrip test(375, 10);
    ButtonStrip& strip = test.strip;
    strip.setContentOffset(200);
    bool updated = false;
    // No button was clicked, so there is no touch to scroll for: the callback still runs, and the
    // offset stays as it was set.
    strip.afterScrollFeed([&] { updated = true; });
    QVERIFY(updated);
    QCOMPARE(strip.contentOffset(), 200.0);
  }

  void aStripThatFitsNeverScrolls() {
    TestStrip test(600, 4);
    ButtonStrip& strip = test.strip;
    // Four buttons take 396 of 600 points; the limit is 0, not the negative difference.
    QCOMPARE(strip.maximumContentOffset(), 0.0);
    strip.setContentOffset(50);
    QCOMPARE(strip.contentOffset(), 0.0);
    // Centring this button would ask for 346.5 - 300 = 46.5, so the click makes a scroll that only
    // the limit holds back.
    QTest::mouseClick(strip.button(3), Qt::LeftButton);
    strip.scrollFeed();
    QCOMPARE(strip.contentOffset(), 0.0);
  }

  void selectionIsTheStripsChoice() {
    TestStrip test(375, 5);
    ButtonStrip& strip = test.strip;
    QTest::mouseClick(strip.button(2), Qt::LeftButton);
    QCOMPARE(strip.selectedIndex(), -1);  // a click reports, it does not select
    strip.selectOnly(2);
    QVERIFY(strip.button(2)->isChecked());
    // Marks a second button without moving the selected index, which stays with the one given to
    // selectOnly.
    strip.setButtonSelected(4, true);
    QCOMPARE(strip.selectedIndex(), 2);
    QVERIFY(strip.button(4)->isSelected());
    strip.deselectAll();
    QCOMPARE(strip.selectedIndex(), -1);
  }

  void theKeyboardMovesAndTaps() {
    TestStrip test(300, 10);
    ButtonStrip& strip = test.strip;
    strip.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&strip));
    strip.selectOnly(1);
    // Dropping focus first makes the next line a real focus change with the Tab reason, even if
    // the strip already had focus. The cursor then starts on the selected button.
    strip.clearFocus();
    strip.setFocus(Qt::TabFocusReason);
    QCOMPARE(strip.keyboardIndex(), 1);
    QVERIFY(strip.button(1)->hasKeyboardCursor());
    QSignalSpy pressed(&strip, &ButtonStrip::buttonPressed);
    QSignalSpy clicked(&strip, &ButtonStrip::buttonClicked);
    // Four steps from 1 reach 5, which covers 495 to 594. A strip 300 wide shows it whole only at
    // offsets from 294 to 495, so the cursor has to pull the content along.
    for (int i = 0; i < 4; ++i) QTest::keyClick(&strip, Qt::Key_Right);
    QCOMPARE(strip.keyboardIndex(), 5);
    QVERIFY(strip.button(5)->hasKeyboardCursor());
    QVERIFY(!strip.button(1)->hasKeyboardCursor());
    // The cursor's button is in view.
    QVERIFY(strip.contentOffset() <= 5 * 99 && strip.contentOffset() + 300 >= 6 * 99);
    // Return goes the way of a tap: one press, one click and a touch to scroll for.
    QTest::keyClick(&strip, Qt::Key_Return);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 5);
    QVERIFY(strip.touch().shouldScroll);
    QTest::keyClick(&strip, Qt::Key_End);
    QCOMPARE(strip.keyboardIndex(), 9);
    // The cursor stops at the last button and does not wrap to the first.
    QTest::keyClick(&strip, Qt::Key_Right);
    QCOMPARE(strip.keyboardIndex(), 9);
    QTest::keyClick(&strip, Qt::Key_Home);
    QCOMPARE(strip.keyboardIndex(), 0);
    QCOMPARE(strip.contentOffset(), 0.0);
  }

  void rightClickAndHoldAreLongPresses() {
    TestStrip test(375, 5);
    ButtonStrip& strip = test.strip;
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QSignalSpy longPressed(&strip, &ButtonStrip::buttonLongPressed);
    QSignalSpy clicked(&strip, &ButtonStrip::buttonClicked);
    // The event is built and sent by hand, because a simulated right click need not produce a
    // context menu event.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), strip.button(2)->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(strip.button(2), &menu);
    QCOMPARE(longPressed.count(), 1);
    QCOMPARE(longPressed.at(0).at(0).toInt(), 2);
    // Held: the long press fires and the release does not tap.
    QTest::mousePress(strip.button(3), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(longPressed.count(), 2, 2000);
    QTest::mouseRelease(strip.button(3), Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);
  }

  void aDragScrollsWithoutTapping() {
    TestStrip test(375, 10);
    ButtonStrip& strip = test.strip;
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QSignalSpy clicked(&strip, &ButtonStrip::buttonClicked);
    StripButton* b = strip.button(2);
    // The drag starts inside the button and leaves by its left edge, moving the content left and
    // so raising the offset.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(80, 50));
    for (int x = 70; x >= 0; x -= 10) QTest::mouseMove(b, QPoint(x, 50));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(0, 50));
    QCOMPARE(clicked.count(), 0);
    QVERIFY(strip.contentOffset() > 40);
  }

  void carouselPagesRepeatBothWays() {
    CategoryCarousel carousel;
    carousel.setCategoriesArray({"NEGATIVE", "SLIDE", "INSTANT", "BW", "VINTAGE"});
    // Page 20 carries the first category, and the others follow from it in both directions: the
    // title is the page's distance from 20, wrapped by the number of categories. With three, page
    // 0 is 20 back, which wraps to 1, "B".
    QCOMPARE(carousel.pageCount(), 45);
    QCOMPARE(carousel.titleOfPage(20), QString("NEGATIVE"));
    QCOMPARE(carousel.titleOfPage(19), QString("VINTAGE"));
    QCOMPARE(carousel.titleOfPage(0), QString("NEGATIVE"));
    QCOMPARE(carousel.titleOfPage(44), QString("VINTAGE"));
    CategoryCarousel three;
    three.setCategoriesArray({"A", "B", "C"});
    QCOMPARE(three.titleOfPage(20), QString("A"));
    QCOMPARE(three.titleOfPage(19), QString("C"));
    QCOMPARE(three.titleOfPage(0), QString("B"));
    QCOMPARE(three.titleOfPage(22), QString("C"));
  }

  void carouselArrowsReportAndRecentre() {
    CategoryCarousel carousel;
    carousel.setId("FilmsCategoryScrollView");
    carousel.resize(390, 40);
    carousel.setCategoriesArray({"NEGATIVE", "SLIDE", "INSTANT", "BW", "VINTAGE"});
    carousel.show();
    QCOMPARE(carousel.currentIntValue(), 0);
    QCOMPARE(carousel.currentStringValue(), QString("NEGATIVE"));
    QCOMPARE(carousel.realIndex(), 20);
    QSignalSpy changed(&carousel, &CategoryCarousel::changedCategoryTo);
    // The step goes from page 20 to 19, which shows "VINTAGE", index 4; the carousel then moves to
    // the equal page 20 + 4 = 24, so it never runs out of pages.
    QTest::mouseClick(carousel.leftArrow(), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(1).toInt(), 4);
    QCOMPARE(changed.at(0).at(2).toString(), QString("VINTAGE"));
    QCOMPARE(carousel.realIndex(), 24);
    // From 24 the first click reaches 25, "NEGATIVE" again, and settles on 20; the second ends on
    // 21.
    QTest::mouseClick(carousel.rightArrow(), Qt::LeftButton);
    QTest::mouseClick(carousel.rightArrow(), Qt::LeftButton);
    QCOMPARE(carousel.currentIntValue(), 1);
    QCOMPARE(carousel.realIndex(), 21);
    carousel.setFocus();
    QTest::keyClick(&carousel, Qt::Key_Right);
    QCOMPARE(carousel.currentStringValue(), QString("INSTANT"));
    // One left click, two right clicks and the key make four reports.
    QCOMPARE(changed.count(), 4);

    // A swipe of most of a page to the right turns to the page before.
    QTest::mousePress(&carousel, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(&carousel, QPoint(200, 20));
    QTest::mouseRelease(&carousel, Qt::LeftButton, {}, QPoint(200, 20));
    QCOMPARE(carousel.currentStringValue(), QString("SLIDE"));
    // A short one falls back and reports nothing.
    QTest::mousePress(&carousel, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(&carousel, QPoint(110, 20));
    QTest::mouseRelease(&carousel, Qt::LeftButton, {}, QPoint(110, 20));
    QCOMPARE(changed.count(), 5);
  }

  void carouselValueRules() {
    CategoryCarousel carousel;
    carousel.setCategoriesArray({"NEGATIVE", "SLIDE", "INSTANT", "BW", "VINTAGE"});
    QSignalSpy changed(&carousel, &CategoryCarousel::changedCategoryTo);
    carousel.setCurrentValue(3, true);
    QCOMPARE(carousel.currentIntValue(), 3);
    QCOMPARE(carousel.realIndex(), 23);
    // 5 is the first index past the end. Values out of range leave the current one alone instead
    // of wrapping or clamping.
    for (int ignored : {5, 7, -1}) {
      carousel.setCurrentValue(ignored, false);
      QCOMPARE(carousel.currentIntValue(), 3);
    }
    QCOMPARE(changed.count(), 0);  // setting a value tells nobody

    // The delayed rest: the value at once, the page 0.1 s later.
    setKitAnimationTimeScale(1);
    carousel.setCurrentValue(1, false);
    QCOMPARE(carousel.currentIntValue(), 1);
    QCOMPARE(carousel.realIndex(), 23);
    QTRY_COMPARE(carousel.realIndex(), 21);
    // The scale outlives this carousel, so it goes back to 0 for the checks that follow.
    setKitAnimationTimeScale(0);

    CategoryCarousel edits;
    edits.setCategoriesArray({"MY EDITS"});
    edits.setScrollBehaviourTo(false);
    // An arrow in a window not shown is never visible, so without this the next check would pass
    // whatever the scroll setting.
    edits.show();
    QVERIFY(!edits.leftArrow()->isVisible());
    edits.scrollRight();
    // The page number is what proves that nothing moved: with a single category each page has the
    // same title.
    QCOMPARE(edits.realIndex(), 20);
    QCOMPARE(edits.currentStringValue(), QString("MY EDITS"));
  }
};

QTEST_MAIN(KitStripTest)
#include "KitStripTest.moc"
