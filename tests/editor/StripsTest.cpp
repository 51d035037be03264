// The strips' own rules without a display: where a touch falls and where the strip
// scrolls, the carousel's endless pages, the film and tool strips' buttons and
// selection, the sliders' setup, and what the editor does with films, categories,
// sliders, resets, the dust re-roll and the date-stamp switch; and the films'
// thumbnails of a picture and of a movie.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <set>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "catalog/UserDefaultsManager.h"
#include "editor/CarouselPages.h"
#include "editor/EditorSession.h"
#include "editor/FilmInteraction.h"
#include "editor/FilmThumbnails.h"
#include "editor/QELFilmScrollView.h"
#include "editor/QELToolScrollView.h"
#include "editor/StripButtonSizes.h"
#include "editor/StripGeometry.h"
#include "editor/ToolInteraction.h"
#include "editor/ToolSliderSetup.h"
#include "editor/VideoPreview.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/ToolValueScales.h"
#include "platform/media/Asset.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

using namespace orvane;

// Each case gives a scroll offset and a touch at x within a 375-point frame. buttonIndex counts
// from 1: offset 0 and x 300 give 300 / 99 = 3.03, the fourth button. Centring takes half a button
// as 49 whole points, so 4 * 99 - 49 - 187.5 = 159.5, and with 49.5 the expected offsets would be
// half a point out. The far end is the content less the frame, 990 - 375 = 615.
TEST(StripGeometry, TouchAndScrollTowardsTheMiddle) {
  struct Case {
    double offset, x;
    int buttonIndex;
    bool right;
    double after;
  } cases[] = {
      {0, 300, 4, true, 159.5},    // ten films of 99 in 375 points: the fourth is centred
      {560, 300, 9, true, 615},    // at most one button left to the right: to the end
      {90, 20, 2, false, 0},       // left half within one button of the start: to the start
      {400, 100, 6, false, 357.5}, // left half further on: centred
      {120, 10, 2, false, 0},      // a centred offset before the start stays at the start
      {0, 187.5, 2, false, 0},     // the exact middle counts as the left half
  };
  for (const Case& c : cases) {
    // The touch is worked out first and then handed to the scroll rule with the same offset, frame
    // and button width. Different numbers in the two calls would centre another button than the
    // one touched.
    const StripTouch touch = touchTest(c.x, c.offset, 375, 99);
    EXPECT_EQ(touch.buttonIndex, c.buttonIndex) << c.offset << " " << c.x;
    EXPECT_EQ(touch.isRightSideTouched, c.right);
    EXPECT_TRUE(touch.shouldScroll);
    // The result is an absolute offset, not a distance to move. For offset 120 and x 10 the
    // centred value is 2 * 99 - 49 - 187.5 = -38.5, which is held at 0.
    EXPECT_DOUBLE_EQ(scrollFeedOffset(touch, c.offset, 375, 990, 99), c.after) << c.offset << " " << c.x;
  }
  // A strip that fits its frame (an edit strip of three) never scrolls.
  EXPECT_EQ(scrollFeedOffset(touchTest(300, 0, 375, 99), 0, 375, 297, 99), 0);
  // A button width of 0 must not be divided by. The answer is index 0, which no real button has
  // because they count from 1.
  EXPECT_EQ(touchTest(10, 0, 375, 0).buttonIndex, 0);
}

// Page 20 stands for the first title whatever the number of titles, and other pages count from
// there with wrapping in both directions. With three titles page 19 is the last one, 2, and page 0
// is -20 = -7 * 3 + 1, so title 1. A plain page % titles would give 2 for page 20, and C++ gives a
// negative remainder for -20 % 3, so the wrap has to bring it back to 0 or above.
TEST(CarouselPages, EndlessPagesAndValues) {
  EXPECT_EQ(CarouselPages::pageCount(5), 45);
  EXPECT_EQ(CarouselPages::pageCount(0), 0);
  struct Case {
    int page, titles, title, value;
  } cases[] = {{20, 5, 0, 0}, {19, 5, 4, 4}, {0, 5, 0, 0}, {44, 5, 4, 4}, {20, 3, 0, 0},
               {0, 3, 1, 1},  {19, 3, 2, 2}, {41, 1, 0, 0}, {23, 7, 3, 3}, {5, 7, 6, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(CarouselPages::titleIndexOfPage(c.page, c.titles), c.title) << c.page << "/" << c.titles;
    EXPECT_EQ(CarouselPages::valueOfPage(c.page, c.titles), c.value) << c.page << "/" << c.titles;
  }
  // Without titles there is nothing to take a remainder by, so -1 stands for no title.
  EXPECT_EQ(CarouselPages::titleIndexOfPage(3, 0), -1);
  // Values run from 0 to one less than the number of titles: of five titles 4 is the last
  // accepted, while 5 and -1 are refused.
  EXPECT_TRUE(CarouselPages::acceptsValue(4, 5));
  EXPECT_FALSE(CarouselPages::acceptsValue(5, 5));
  EXPECT_FALSE(CarouselPages::acceptsValue(-1, 5));
}

// The responsive flag wins over the device class: classes 0 and 2 get one and the same row once it
// is set. Without it classes 1, 5 and 6 share a row, and class 2 differs from them by a film font
// of 13 and a tool width of 99 instead of 95.
TEST(StripButtonSizes, PhoneRowsByDeviceClassTabletRowAlways) {
  struct Case {
    int type;
    bool responsive;
    int filmW, filmH;
    double filmFont;
    int toolW, toolH, toolInset;
  } cases[] = {{0, false, 99, 100, 11, 99, 100, 70}, {1, false, 99, 112, 12, 95, 112, 80},
               {5, false, 99, 112, 12, 95, 112, 80}, {6, false, 99, 112, 12, 95, 112, 80},
               {2, false, 99, 112, 13, 99, 112, 80}, {0, true, 99, 112, 11, 99, 112, 80},
               {2, true, 99, 112, 11, 99, 112, 80}};
  for (const Case& c : cases) {
    const StripButtonSize film = filmButtonSize(c.type, c.responsive), tool = toolButtonSize(c.type, c.responsive);
    EXPECT_EQ(film.buttonWidth, c.filmW);
    EXPECT_EQ(film.buttonHeight, c.filmH);
    EXPECT_EQ(film.fontSize, c.filmFont);
    EXPECT_EQ(film.titleTopMargin, 10);
    EXPECT_EQ(tool.buttonWidth, c.toolW) << c.type;
    EXPECT_EQ(tool.buttonHeight, c.toolH);
    EXPECT_EQ(tool.titleTopMargin, c.toolInset);
    // Small images need both class 0 and a layout that is not responsive. Film and tool buttons
    // have to agree on this, which the next check holds them to.
    EXPECT_EQ(tool.smallImages, c.type == 0 && !c.responsive);
    EXPECT_EQ(film.smallImages, tool.smallImages);
  }
}

namespace {

// The one flag fills both booleans at the end of the aggregate, so a film made here is either
// "None" in both respects or in neither. The initialiser goes by position and has to follow the
// order of QELFilm's fields.
QELFilm film(const std::string& name, const std::string& image, const std::string& id, bool none = false) {
  return {name, "", image, id, none, none};
}

// Two categories of packs, and a third number that two categories carry.
QELFilmCategoryContainer smallCatalogue() {
  QELFilmCategoryContainer c;
  // The tests below count on these positions once the packs are laid end to end: 0 is "None", 1 is
  // A, 2 is B and 3 is C.
  c.qelFilmCategories.push_back(
      {0, {{"Everyday", {film("None", "lookup.png", "none-0", true), film("A", "a.png", "a")}},
           {"Character", {film("B", "b.png", "b"), film("C", "c.png", "c")}}}});
  c.qelFilmCategories.push_back({1, {{"Daylight", {film("None", "lookup.png", "none-1", true), film("D", "d.png", "d")}}}});
  c.qelFilmCategories.push_back({2, {{"First", {film("E", "e.png", "e")}}}});
  c.qelFilmCategories.push_back({2, {{"Second", {film("F", "f.png", "f")}}}});
  return c;
}

}  // namespace

TEST(QELFilmScrollView, BuildsACategoryInCatalogueOrder) {
  const QELFilmCategoryContainer films = smallCatalogue();
  QELFilmScrollView strip;
  strip.initScrollViewForCategory(films, 0);
  // Two packs of two films make one flat row of four buttons. Each button keeps the name of its
  // pack, so the third one, B, still says "Character".
  ASSERT_EQ(strip.buttons().size(), 4u);
  EXPECT_EQ(strip.buttons()[2].lookupDisplayName, "B");
  EXPECT_EQ(strip.buttons()[2].filmPack, "Character");
  EXPECT_TRUE(strip.buttons()[0].isNone);
  // The strip starts on "None".
  EXPECT_EQ(strip.selectedIndex(), 0);
  // The first category carrying a number is the one shown.
  strip.initScrollViewForCategory(films, 2);
  ASSERT_EQ(strip.buttons().size(), 1u);
  EXPECT_EQ(strip.buttons()[0].lookupName, "e.png");
  // A number that no category carries empties the strip. The button of the category shown before
  // must not stay behind.
  strip.initScrollViewForCategory(films, 9);
  EXPECT_TRUE(strip.buttons().empty());
}

// A tap takes two calls in this order: filterClicked moves the selection, then update compares it
// with the film last reported and returns a report if that changed. An empty result tells the
// caller that there is nothing to apply or render.
TEST(QELFilmScrollView, TapsReportOnlyChanges) {
  const QELFilmCategoryContainer films = smallCatalogue();
  QELFilmScrollView strip;
  strip.initScrollViewForCategory(films, 0);
  // "None" while the identity is chosen: nothing to tell.
  strip.filterClicked(0);
  EXPECT_FALSE(strip.update(0));
  strip.filterClicked(2);
  EXPECT_EQ(strip.selectedIndex(), 2);
  const auto report = strip.update(2);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->isLookupApplied);
  EXPECT_EQ(report->lookupName, "b.png");
  EXPECT_EQ(report->lookupDisplayName, "B");
  // The strip's own identifier moves along with the report. A later rebuild finds the film again
  // by it.
  EXPECT_EQ(strip.lookupId, "b");
  // The selected film again: nothing.
  strip.filterClicked(2);
  EXPECT_FALSE(strip.update(2));
  // "None" after a film: the identity, not applied.
  strip.filterClicked(0);
  const auto none = strip.update(0);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->isLookupApplied);
  EXPECT_EQ(none->lookupName, "lookup.png");
  EXPECT_EQ(none->lookupDisplayName, "None");
  // An index past the last button gives no report, just as an unchanged film does.
  EXPECT_FALSE(strip.update(99));
}

TEST(QELFilmScrollView, ALooksFilmIsSelected) {
  const QELFilmCategoryContainer films = smallCatalogue();
  QELFilmScrollView strip;
  strip.initScrollViewForCategory(films, 0);
  // The film is found by its image name, and the identifier "c" comes from the catalogue, as the
  // call doesn't pass one. The last two arguments are the image and display name to fall back on
  // when there is no film.
  strip.selectFilm("c.png", "C", "lookup.png", "None");
  EXPECT_EQ(strip.selectedIndex(), 3);
  EXPECT_TRUE(strip.isLookupApplied);
  EXPECT_EQ(strip.lookupId, "c");
  // Rebuilding selects it again by its identifier.
  strip.initScrollViewForCategory(films, 0);
  EXPECT_EQ(strip.selectedIndex(), 3);
  // No film (or the identity): the default, "None" selected, identifier "0000".
  for (const std::string name : {"", "lookup.png"}) {
    // An empty name and the identity's own image name have to end in the same state. Otherwise a
    // look without a film and one that names the identity would show different selections.
    strip.selectFilm(name, "", "lookup.png", "None");
    EXPECT_EQ(strip.lookupName, "lookup.png");
    EXPECT_EQ(strip.lookupDisplayName, "None");
    EXPECT_EQ(strip.lookupId, "0000");
    EXPECT_FALSE(strip.isLookupApplied);
    EXPECT_EQ(strip.selectedIndex(), 0);
  }
}

TEST(QELToolScrollView, ButtonsByNameAndSelection) {
  QELToolContainer tools;
  // The first two tools carry another name in RAW mode and DUST the same one, so the checks can
  // tell which of the two names a button took.
  for (const auto& [name, raw] : {std::pair{"BRIGHTNESS", "EXPOSURE"}, {"PRE-WARMTH", "TEMPERATURE"}, {"DUST", "DUST"}}) {
    QELTool t;
    t.toolName = name;
    t.rawToolName = raw;
    tools.qelTools.push_back(t);
  }
  QELToolScrollView strip;
  // The strip is given a pointer to the container, which therefore has to stay alive while the
  // strip is used.
  strip.qelToolContainer = &tools;
  strip.isRAWMode = true;
  // In RAW mode the selection is held by the RAW name. It is set before the buttons are built, and
  // building them marks the one that matches.
  strip.toolName = "TEMPERATURE";
  strip.initScrollViewForTools();
  ASSERT_EQ(strip.buttons().size(), 3u);
  EXPECT_EQ(strip.buttons()[0].toolName, "EXPOSURE");
  EXPECT_TRUE(strip.buttons()[1].selected);
  // The button shows "TEMPERATURE", but the tool behind it is the catalogue's entry and keeps its
  // ordinary name.
  EXPECT_EQ(strip.selectedTool()->toolName, "PRE-WARMTH");
  EXPECT_EQ(strip.toolClicked(2), "DUST");
  EXPECT_FALSE(strip.buttons()[1].selected);
  EXPECT_TRUE(strip.buttons()[2].selected);
  // A tap outside the strip returns an empty name and leaves the selection where it was, on DUST.
  EXPECT_EQ(strip.toolClicked(7), "");
  EXPECT_EQ(strip.toolName, "DUST");
}

namespace {

// A session with the shipped catalogues and no picture, and the strips' rules over it.
struct StripRules : testing::Test {
  // The order of the members matters: the two interactions at the end take references or pointers
  // to the session, the strips and the store. C++ builds members from the top down and destroys
  // them from the bottom up, so what they refer to is there before them and goes after them.
  testing_support::TempDir dir;
  PipelineStateManager state;
  PresetManager presets;
  EditManager edits{presets, false};
  EditorSession session{state, presets, &edits};
  prefs::PreferencesStore store{(dir / "prefs.json").string()};
  QELToolScrollView toolStrip;
  QELFilmScrollView filmStrip;
  // The tests' own clock, handed to the tool rules as a function. A test moves it by adding to it,
  // so rules about elapsed time are checked without waiting.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  // Both interactions count into the same two numbers, so a test that uses films and tools
  // together sees their sum.
  int renders = 0, lookChanges = 0;
  ToolInteraction tools{session, toolStrip, &store, {[this] { ++renders; }, [this] { ++lookChanges; }},
                        [this] { return now; }};
  FilmInteraction films{session, filmStrip, &store, {[this] { ++renders; }, [this] { ++lookChanges; }}};

  // The session is set up before the interactions are told that it is open, and the films start on
  // category 0, which the category tests count on. A skip or a failed ASSERT here keeps googletest
  // from running the test's body.
  void SetUp() override {
    if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
    ASSERT_TRUE(session.SetupNonUI(false, {}));
    tools.sessionOpened();
    films.sessionOpened(0);
  }
  // This gives the session's live tool, so a test can write a value straight into it and later see
  // what the rules stored. It looks up the catalogue's name, in RAW mode too, and that name has to
  // exist because the pointer is dereferenced.
  QELTool& tool(const char* name) { return *toolNamed(&session.tools(), name); }
  // Taps the button as a user would, found by the name on the strip, which in a RAW session is the
  // RAW name. If nothing was selected the test is marked as failed, and the blank selection lets
  // the caller run on without reading an empty optional.
  ToolInteraction::ToolSelection select(const char* name) {
    auto selection = tools.toolClicked(toolStrip.indexOf(name));
    EXPECT_TRUE(selection) << name;
    return selection.value_or(ToolInteraction::ToolSelection{});
  }
};

}  // namespace

TEST_F(StripRules, EveryDefaultSitsOnAPositionThatGivesItBack) {
  // Otherwise a slider put back on its default would leave its tool changed.
  for (const bool video : {false, true})
    for (const bool raw : {false, true}) {
      // A fresh optional in each round makes sure that the tools come from this round's document
      // and not from the one before.
      std::optional<QELToolContainer> catalogue;
      ASSERT_EQ(deserialiseTools(catalogue, video, false), DocumentLoad::Replaced);
      for (const QELTool& t : catalogue->qelTools)
        for (const bool second : {false, true}) {
          if (second && !t.useSecondSlider) continue;
          const float value = defaultValueOf(t, second, raw);
          const int position = positionOf(t, second, raw, value);
          // The comparison is exact on purpose. The default goes from value to position and back,
          // and a tiny difference would already count as a changed tool.
          EXPECT_EQ(filterValueAt(t, position, second, raw), value)
              << t.toolName << (second ? " second" : "") << (raw ? " RAW" : "");
          EXPECT_FALSE(IsToolNonDefault(t, position, second, raw)) << t.toolName;
        }
    }
  // One step beside it is a change.
  const QELTool& brightness = tool("BRIGHTNESS");
  EXPECT_TRUE(IsToolNonDefault(brightness, 1, false, false));
  EXPECT_NEAR(filterValueAt(brightness, 0, false, false), 0, 0);
  // The bare conversion doesn't give exactly 0 for position 0, while filterValueAt does. A value
  // that will be compared with the default therefore has to come from filterValueAt.
  EXPECT_NE(HelperManager::convertUIMeasureToFilterValue(brightness, 0, false, false), 0.0f);
}

TEST_F(StripRules, SelectingAToolLaysOutItsControls) {
  const auto fade = select("FADE");
  EXPECT_EQ(fade.first.minimum, 0);
  EXPECT_EQ(fade.first.maximum, 100);
  EXPECT_EQ(fade.first.labelText, "FADE");
  EXPECT_EQ(fade.first.track, SliderTrack::WhiteOnGrey);
  EXPECT_FALSE(fade.first.centreMark);
  EXPECT_FALSE(fade.secondSliderVisible || fade.diceVisible || fade.dateStampPanel);

  const auto brightness = select("BRIGHTNESS");
  EXPECT_EQ(brightness.first.track, SliderTrack::TransparentGrey);
  // centreMark is optional: here it is present and stands at 0, whereas FADE above has none at
  // all. The two must not be mixed up, since a mark at 0 is still drawn on the slider.
  EXPECT_EQ(brightness.first.centreMark, 0);

  const auto grain = select("GRAIN");
  ASSERT_TRUE(grain.second);
  EXPECT_TRUE(grain.secondSliderVisible);
  EXPECT_EQ(grain.second->labelText, "SIZE");
  // The second slider runs below zero and yet has no centre mark, so the mark can't be derived
  // from a negative minimum.
  EXPECT_EQ(grain.second->minimum, -50);
  EXPECT_FALSE(grain.second->centreMark);  // a 100-step scale

  EXPECT_TRUE(select("DUST").diceVisible);
  EXPECT_TRUE(tools.dustLayoutActive());
  EXPECT_FALSE(select("VIGNETTE").diceVisible);
  // Leaving DUST has to switch its layout off again. It follows the selection and is not
  // remembered.
  EXPECT_FALSE(tools.dustLayoutActive());

  // The value is written into the tool without going through the switch, so selecting the tool is
  // what has to bring both the panel and the shared state in line with it. Both values are tried,
  // so a switch stuck on either side is noticed.
  for (const float stamp : {1.0f, 0.0f}) {
    tool("DATE STAMP").currentValue = stamp;
    const auto date = select("DATE STAMP");
    EXPECT_TRUE(date.dateStampPanel);
    EXPECT_EQ(date.dateStampSwitch, stamp == 1.0f);
    EXPECT_EQ(state.timestampSwitchState, stamp == 1.0f);
  }
}

TEST_F(StripRules, InARawSessionWarmthMarksTheAsShotValue) {
  state.isRAWMode = true;
  // The set-up opened the session in ordinary mode. Opening it again after the mode has changed
  // makes the strip use the RAW names, without which "TEMPERATURE" would not be found below.
  tools.sessionOpened();
  QELTool& warmth = tool("PRE-WARMTH");
  warmth.rawDefaultValue = warmth.rawCurrentValue = 4200;  // the photo's as-shot white balance
  const auto selection = select("TEMPERATURE");
  const int asShot = HelperManager::converFilterValueToUIMeasure(warmth, 4200, false, true);
  // If the as-shot value fell on position 0, the next checks would also pass with an ordinary mark
  // in the middle.
  EXPECT_NE(asShot, 0);
  EXPECT_EQ(selection.first.centreMark, asShot);
  EXPECT_EQ(selection.first.position, asShot);
  EXPECT_EQ(select("EXPOSURE").first.centreMark, 0);
}

TEST_F(StripRules, MovingStoresTheValueAndMarksTheTool) {
  select("FADE");
  // FADE's positions and values are on one scale, so 30 is stored as 30. A move also marks the
  // button, updates the applied edit and tells the listener that the look changed.
  const auto moved = tools.toolValueChanged(false, 30);
  EXPECT_TRUE(moved.accepted);
  EXPECT_EQ(moved.valueLabel, "30");
  EXPECT_FLOAT_EQ(tool("FADE").currentValue, 30);
  EXPECT_TRUE(toolStrip.buttons()[std::size_t(toolStrip.indexOf("FADE"))].changed);
  EXPECT_TRUE(tools.toolIndicatorVisible());
  ASSERT_TRUE(edits.appliedEdit());
  EXPECT_TRUE(edits.appliedEdit()->isFadeNonDefault);
  EXPECT_GT(lookChanges, 0);

  // Sharpen's two halves: the side follows the sign, 0 keeps it.
  select("SHARPEN");
  tools.toolValueChanged(false, -40);
  EXPECT_TRUE(tool("SHARPEN").useLeftRange);
  // Position 0 has no sign to go by, so the half used last stays in force: after -40 it is still
  // the left one, and it takes the 25 below to leave it.
  tools.toolValueChanged(false, 0);
  EXPECT_TRUE(tool("SHARPEN").useLeftRange);
  tools.toolValueChanged(false, 25);
  EXPECT_FALSE(tool("SHARPEN").useLeftRange);

  // The second slider has its own default.
  select("GRAIN");
  tools.toolValueChanged(true, -20);
  // Here position and value differ: position -20 is stored as 0.8. The leading true picks the
  // second slider, whose value is kept apart from the first one's.
  EXPECT_FLOAT_EQ(tool("GRAIN").currentValue2, 0.8f);
  EXPECT_TRUE(toolStrip.buttons()[std::size_t(toolStrip.indexOf("GRAIN"))].changed);
}

// Nothing is selected after the set-up, so a move, a release and a reset all have to be refused
// and not fall back on some tool.
TEST_F(StripRules, NothingIsStoredWithoutASelectedTool) {
  EXPECT_FALSE(tools.toolValueChanged(false, 10).accepted);
  EXPECT_FALSE(tools.touchUp(false, 10, true).accepted);
  EXPECT_FALSE(tools.restoreToolValueToDefault(false));
  select("FADE");
  EXPECT_FALSE(tools.toolValueChanged(true, 10).accepted);  // FADE has one slider
}

TEST_F(StripRules, ADragJustAfterAResetStaysAtTheDefault) {
  select("BRIGHTNESS");
  tools.toolValueChanged(false, 40);
  const auto setup = tools.restoreToolValueToDefault(false);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->position, 0);
  EXPECT_FLOAT_EQ(tool("BRIGHTNESS").currentValue, 0);
  // 300 ms after the reset the finger may still be dragging. The move answers with position 0, so
  // the slider can be put back, and the 12 is not stored.
  now += std::chrono::milliseconds(300);
  const auto held = tools.toolValueChanged(false, 12);
  EXPECT_EQ(held.position, 0);
  EXPECT_FLOAT_EQ(tool("BRIGHTNESS").currentValue, 0);
  EXPECT_FALSE(toolStrip.buttons()[0].changed);
  // 300 + 250 = 550 ms since the reset, so the same move to 12 now counts.
  now += std::chrono::milliseconds(250);  // the half second is over
  EXPECT_EQ(tools.toolValueChanged(false, 12).position, 12);
  EXPECT_NE(tool("BRIGHTNESS").currentValue, 0);

  // The second slider resets to its own default, and the guard holds it too.
  select("GRAIN");
  tools.toolValueChanged(true, 30);
  ASSERT_TRUE(tools.restoreToolValueToDefault(true));
  EXPECT_FLOAT_EQ(tool("GRAIN").currentValue2, tool("GRAIN").defaultValue2);
  // The clock has not moved since this reset, so the drag falls within the guard and 8 becomes 0.
  EXPECT_EQ(tools.toolValueChanged(true, 8).position, 0);
  // Another tool's slider is not held.
  select("CONTRAST");
  // No time has passed here either, and still the 8 is taken: the guard belongs to the tool that
  // was reset.
  EXPECT_EQ(tools.toolValueChanged(false, 8).position, 8);
}

// A two-sided slider let go by pointer within five steps of its default goes back to it: 5 and -5
// become 0, while 6 stays. The rule applies on release, so the middle can still be crossed slowly
// during a drag.
TEST_F(StripRules, TwoSidedSlidersSnapToTheirDefault) {
  struct Case {
    const char* tool;
    int position;
    bool byPointer;
    int kept;
  } cases[] = {
      {"BRIGHTNESS", 5, true, 0},   {"BRIGHTNESS", -5, true, 0}, {"BRIGHTNESS", 6, true, 6},
      {"BRIGHTNESS", 4, false, 4},  // a keyboard step never snaps
      {"FADE", 3, true, 3},         // nor does a one-sided slider
      {"SHARPEN", -3, true, 0},
  };
  for (const Case& c : cases) {
    select(c.tool);
    // The move stores the raw position first, as a drag would, and the release then has to replace
    // it. Without this step the tool might still hold its default and the check for a snap would
    // prove nothing.
    tools.toolValueChanged(false, c.position);
    const auto released = tools.touchUp(false, c.position, c.byPointer);
    EXPECT_EQ(released.position, c.kept) << c.tool << " " << c.position;
    EXPECT_EQ(released.valueLabel, std::to_string(c.kept));
    const QELTool& t = tool(c.tool);
    if (c.kept == 0) {
      // Exact equality again: snapping has to leave the default itself, or the button would stay
      // marked as changed.
      EXPECT_EQ(t.currentValue, t.defaultValue) << c.tool;
      EXPECT_FALSE(toolStrip.buttons()[std::size_t(toolStrip.indexOf(c.tool))].changed);
    } else {
      EXPECT_NE(t.currentValue, t.defaultValue) << c.tool;
    }
  }
}

TEST_F(StripRules, TheDiceRaisesDustOnlyFromItsDefault) {
  select("DUST");
  const std::string before = state.dustTextureName;
  // Cleared first, so that a true further down can come from nothing but the roll.
  state.dustTextureNameChanged = false;
  const auto setup = tools.diceButtonTouchUp();
  // Each roll has to leave another texture than the current one. If it could pick the same one
  // again, the user would press the dice and see nothing happen.
  EXPECT_NE(state.dustTextureName, before);
  EXPECT_TRUE(state.dustTextureNameChanged);
  EXPECT_FLOAT_EQ(tool("DUST").currentValue, tool("DUST").maxValue);
  ASSERT_TRUE(setup);
  // Dust stood at its default, where a new texture would not show, so the roll also raises it to
  // the maximum. The returned setup moves the slider along to 100.
  EXPECT_EQ(setup->position, 100);
  EXPECT_EQ(renders, 1);
  ASSERT_TRUE(edits.appliedEdit());
  EXPECT_EQ(edits.appliedEdit()->dustTextureName, state.dustTextureName);

  // Already changed: only the texture changes.
  tools.toolValueChanged(false, -30);
  const float kept = tool("DUST").currentValue;
  const std::string second = state.dustTextureName;
  // No setup comes back, so the slider is left alone: the user has already chosen an amount, and a
  // roll must not overwrite it.
  EXPECT_FALSE(tools.diceButtonTouchUp());
  EXPECT_NE(state.dustTextureName, second);
  EXPECT_FLOAT_EQ(tool("DUST").currentValue, kept);
}

TEST_F(StripRules, TheDateStampSwitch) {
  for (const bool on : {true, false, true}) {
    tools.timestampSwitchChanged(on);
    EXPECT_FLOAT_EQ(tool("DATE STAMP").currentValue, on ? 1 : 0);
    // The ordinary and the RAW value are set together, so the stamp stays as chosen whichever of
    // the two a session reads.
    EXPECT_FLOAT_EQ(tool("DATE STAMP").rawCurrentValue, on ? 1 : 0);
    EXPECT_EQ(state.timestampSwitchState, on);
    EXPECT_EQ(store.get(UserDefaultsManager::kDateStamp), on ? "YES" : "NO");
    ASSERT_TRUE(edits.appliedEdit());
    // Go by the value and not by the field's name: it holds 1 while the stamp is on and 0 while it
    // is off.
    EXPECT_FLOAT_EQ(edits.appliedEdit()->isTimeStampDisabled, on ? 1 : 0);
  }
  EXPECT_TRUE(state.regenerateTimestampForVideo);
  // Three switches, one render each.
  EXPECT_EQ(renders, 3);
  // The date stamp alone is not an applied tool, and keeps its mark.
  EXPECT_FALSE(tools.toolIndicatorVisible());
  EXPECT_FALSE(toolStrip.buttons()[std::size_t(toolStrip.indexOf("DATE STAMP"))].changed);
}

TEST_F(StripRules, AFilmTapAppliesTheFilm) {
  // A black-and-white film in its category: monochrome grain.
  ASSERT_TRUE(films.categoryChanged(FilmInteraction::kFilmsCarouselId, 3));
  // categoryChanged just says whether a rebuild is due, and the strip still shows the old category
  // until this call. The button read next would otherwise belong to category 0.
  films.rebuildForCategory(3);
  const QELFilmButton bw = filmStrip.buttons()[1];
  filmStrip.filterClicked(1);
  const auto report = filmStrip.update(1);
  ASSERT_TRUE(report);
  // The strip's report is what applies the film: the tap and the update before it change the strip
  // alone, and this call passes the choice on to the state, the session and the applied edit.
  films.filterClicked(*report, 3);
  EXPECT_EQ(state.currentLookupName, bw.lookupName);
  EXPECT_EQ(session.chosenFilm().displayName, bw.lookupDisplayName);
  EXPECT_TRUE(state.isBWFilterApplied);
  // Switching the category and rebuilding the strip leave the picture as it is, so the film is the
  // single thing rendered.
  EXPECT_EQ(renders, 1);
  ASSERT_TRUE(edits.appliedEdit());
  EXPECT_EQ(edits.appliedEdit()->lookupName, bw.lookupName);

  // "None": the identity, no film applied.
  filmStrip.filterClicked(0);
  const auto none = filmStrip.update(0);
  ASSERT_TRUE(none);
  films.filterClicked(*none, 3);
  EXPECT_EQ(state.currentLookupName, "lookup.png");
  EXPECT_FALSE(state.isBWFilterApplied);
  EXPECT_EQ(edits.appliedEdit()->lookupName, "lookup.png");
}

TEST_F(StripRules, CategorySwitches) {
  // The cases run in order on one state, and each starts from the category the one before it left.
  // The same value 2 thus asks for a rebuild the first time and not the second.
  struct Case {
    const char* carousel;
    int value;
    bool rebuild;
    std::optional<std::string> stored;
  } cases[] = {
      {FilmInteraction::kFilmsCarouselId, 0, false, "0"},  // the category already shown
      {FilmInteraction::kFilmsCarouselId, 2, true, "2"},
      {FilmInteraction::kFilmsCarouselId, 2, false, "2"},
      {FilmInteraction::kEditsCarouselId, 4, false, "2"},  // not a film category
      {FilmInteraction::kFilmsCarouselId, 4, true, "4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(films.categoryChanged(c.carousel, c.value), c.rebuild) << c.carousel << " " << c.value;
    // The choice is stored even if no rebuild is needed, as the first case shows with "0". A value
    // from the edits carousel must not get there, so the fourth case still finds "2".
    EXPECT_EQ(store.get(UserDefaultsManager::kFilmCategory), c.stored);
  }
  EXPECT_EQ(state.currentlySelectedFilmCategory, 4);
  EXPECT_EQ(films.startCategory(), 4);
  // A session that never switched (-1) rebuilds for any value.
  state.currentlySelectedFilmCategory = -1;
  // Category 4 was the last one chosen, so without the -1 this call would return false.
  EXPECT_TRUE(films.categoryChanged(FilmInteraction::kFilmsCarouselId, 4));
}

TEST_F(StripRules, ARebuiltStripSelectsTheFilmOnThePicture) {
  // A film of the first category, then "None" in it: each category's "None" is selected.
  filmStrip.filterClicked(2);
  films.filterClicked(*filmStrip.update(2), 0);
  // Copied before the rebuild, which replaces the buttons.
  const std::string chosen = filmStrip.buttons()[2].lookupName;
  films.rebuildForCategory(1);
  // -1 says that no button is selected, although a film is still applied to the picture. Falling
  // back on 0 would wrongly mark "None".
  EXPECT_EQ(filmStrip.selectedIndex(), -1);  // not in this category
  films.rebuildForCategory(0);
  EXPECT_EQ(filmStrip.selectedIndex(), 2);
  filmStrip.filterClicked(0);
  films.filterClicked(*filmStrip.update(0), 0);
  for (const int category : {1, 2, 3}) {
    films.rebuildForCategory(category);
    EXPECT_EQ(filmStrip.selectedIndex(), 0) << category;
    EXPECT_TRUE(filmStrip.buttons()[0].isNone);
  }
  // A look's film from elsewhere keeps its identifier for its own category's strip.
  films.rebuildForCategory(3);
  films.SelectFilterByName(chosen, "", true, false, 3);
  EXPECT_EQ(filmStrip.selectedIndex(), -1);
  // The identifier is looked up in the whole catalogue and not among the buttons shown, so going
  // to the film's own category later can select it.
  EXPECT_EQ(filmStrip.lookupId, findFilmByLookupName(&session.films(), chosen)->film->lookupId);
  // Choosing a film by name leaves the strip on the category the user is looking at.
  EXPECT_EQ(state.currentlySelectedFilmCategory, 3);
}

TEST(FilmThumbnails, EveryFilmOnceOffTheCaller) {
  if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
  std::optional<QELFilmCategoryContainer> catalogue;
  ASSERT_EQ(deserialiseFilmContainer(catalogue), DocumentLoad::Replaced);
  // The list may name an image more than once, as several categories have a "None". The count of
  // reports is therefore compared with a set of the names.
  std::vector<std::string> names;
  for (const QELFilmCategory& c : catalogue->qelFilmCategories)
    for (const QELFilmPack& p : c.qelFilmPacks)
      for (const QELFilm& f : p.qelFilms) names.push_back(f.lookupImageName);
  // A picture of soft colour ramps, twice as wide as the thumbnails' proportion.
  img::Bitmap picture = img::Bitmap::make(400, 100, img::PixelFormat::RGBA8);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) {
      std::uint8_t* p = picture.row(y) + 4 * x;
      p[0] = std::uint8_t(x * 255 / 399), p[1] = std::uint8_t(y * 255 / 99), p[2] = 128, p[3] = 255;
    }
  // The callback may run on another thread, hence the lock. The mutex and the set are declared
  // before the thumbnails so that they are still there when the thumbnails are destroyed.
  std::mutex mutex;
  std::set<std::string> reported;
  FilmThumbnails thumbnails([&](std::uint64_t, const std::string& name, const img::Bitmap& t) {
    std::lock_guard lock(mutex);
    EXPECT_EQ(t.width(), 60);
    EXPECT_EQ(t.height(), 40);
    reported.insert(name);
  });
  thumbnails.make(picture, names, 60, 40);
  // Wait before reading the results: until the job has ended, the set and the failure text may
  // still change.
  thumbnails.waitUntilFinished();
  EXPECT_EQ(thumbnails.failure(), "");
  EXPECT_EQ(reported.size(), std::set<std::string>(names.begin(), names.end()).size());
  // The identity keeps the picture's middle (filled and centred); a film changes it.
  const auto identity = thumbnails.thumbnail("lookup.png");
  ASSERT_TRUE(identity);
  // The picture is scaled by 0.4 to 160 by 40 and loses 50 columns on each side. Pixel 30 of row
  // 20 thus comes from (30 + 50) / 0.4 = 200 across and 50 down, where the ramps give 127 and 128.
  // Cut from the left edge instead, it would come from column 75, with a red of 47.
  const std::uint8_t* middle = identity->row(20) + 4 * 30;
  EXPECT_NEAR(middle[0], 128, 8);
  EXPECT_NEAR(middle[1], 128, 8);
  int changed = 0;
  for (const std::string& name : names) {
    const auto t = thumbnails.thumbnail(name);
    ASSERT_TRUE(t) << name;
    // One row of 60 pixels, 4 bytes each, is enough to tell a film from the identity.
    changed += std::memcmp(t->row(20), identity->row(20), 4 * 60) != 0;
  }
  EXPECT_GE(changed, int(names.size()) - 5);  // only the "None" entries equal the identity

  // A new picture replaces the job; an empty one fails it.
  thumbnails.make({}, names, 60, 40);
  thumbnails.waitUntilFinished();
  // The thumbnails of the picture before are dropped with its job. An old one must not pass for
  // the new picture's.
  EXPECT_FALSE(thumbnails.thumbnail("lookup.png"));
  EXPECT_NE(thumbnails.failure(), "");
}

TEST(FilmThumbnails, AMoviesFirstFrameUpright) {
  const auto movie = testing_support::testMedia("VID_20191220_170832.mp4");
  if (!movie) GTEST_SKIP() << testing_support::missingTestMedia("VID_20191220_170832.mp4");
  auto asset = media::Asset::open(*movie);
  ASSERT_TRUE(asset);
  const media::Track* track = asset->firstTrack(media::Track::Type::Video);
  ASSERT_TRUE(track);
  const img::Bitmap frame = FilmThumbnails::firstFrameUpright(*asset);
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame.format(), img::PixelFormat::RGBA8);
  // An odd number of quarter turns swaps the sides: a track of 1920 by 1080 turned once gives a
  // frame of 1080 by 1920. Comparing the remainder with 0 and not with 1 also holds for negative
  // turns, as -1 % 2 is -1 in C++.
  const bool turned = VideoPreview::quarterTurnsOf(track->preferredTransform) % 2 != 0;
  EXPECT_EQ(frame.width(), turned ? track->naturalHeight : track->naturalWidth);
  EXPECT_EQ(frame.height(), turned ? track->naturalWidth : track->naturalHeight);
}
