/*
 * Takes five pictures of the saved edits in each of two page sizes and hands every one to the
 * caller's `save`. One imported photo and one preferences store serve both sizes, while the
 * managers, the pipeline state and the page are built anew for each. Within a size the order
 * matters: the looks are saved first because later steps pick entries by position, and the tried
 * edit, menu and organiser are each ended before the next picture is set up.
 */
#include "tests/ui/EditScreenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <iostream>

#include "catalog/PresetManager.h"
#include "editor/EditActions.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/photos/Importer.h"
#include "ui/editor/EditMenu.h"
#include "ui/editor/EditNameDialog.h"
#include "ui/editor/EditOrganiser.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/EditsPanel.h"
#include "ui/kit/AnimationTime.h"
#include "ui/kit/ButtonStrip.h"

namespace orvane::ui {
namespace fs = std::filesystem;
namespace {

// Runs the event loop of the calling thread while it waits, so queued work can make the condition
// true. The condition is asked once more after a last round of events, so one met right at the
// deadline still counts.
template <typename Done>
bool waitUntil(Done done, int ms = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  return done();
}

struct Look {
  const char* name;
  // Null selects no film.
  const char* film;
  std::vector<std::pair<const char*, int>> sliders;
};

// A few looks a photographer keeps.
const Look kLooks[] = {
    {"Golden hour", "Kiteday 100", {{"POST-WARMTH", 35}, {"FADE", 20}}},
    {"Faded summer", nullptr, {{"FADE", 60}, {"SATURATION", -30}}},
    {"Night\nstreets", "Kiteday 100", {{"CONTRAST", 40}, {"VIGNETTE", 60}, {"GRAIN", 40}}},
    {"Soft portrait", nullptr, {{"CLARITY", 10}, {"HIGHLIGHTS", 30}, {"PRE-WARMTH", 15}}},
    {"Cold morning", nullptr, {{"POST-WARMTH", -40}, {"CONTRAST", 15}}},
};

// The page with its menu drawn where the menu window stands over it.
QPixmap pageWithMenu(QWidget& page, QWidget& menu) {
  // The menu is a window of its own, so grabbing the page leaves it out. Going through global
  // coordinates gives its place on the page: a page at (100, 50) and a menu at (130, 250) put it
  // at (30, 200).
  QPixmap picture = page.grab();
  QPainter painter(&picture);
  painter.drawPixmap(page.mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))), menu.grab());
  return picture;
}

}  // namespace

int saveEditScreenshots(const fs::path& work, const fs::path& media,
                        const std::function<void(QWidget&, const QString&)>& save) {
  const fs::path photo = media / "IMG_20191224_234846.jpg";
  // A missing photo counts as no failure, unlike a library or import that fails, which answers 1.
  if (!fs::exists(photo)) {
    std::cerr << "no " << photo.string() << " (ORVANE_TEST_MEDIA): the edits' screenshots skipped\n";
    return 0;
  }
  const fs::path libraryRoot = work / "EditsLibrary";
  auto library = photos::Library::open(libraryRoot);
  if (!library) return std::cerr << "could not make the edits' library\n", 1;
  photos::importFiles(*library, {photo});
  std::optional<photos::Asset> asset;
  for (const photos::Asset& a : library->fetchAssets()) asset = a;
  if (!asset) return std::cerr << "the edits' photo was not imported\n", 1;

  // Every early return lies above this line, and a layout that fails only continues the loop, so
  // the scale is always set back to 1 below.
  setKitAnimationTimeScale(0);
  int failures = 0;
  prefs::PreferencesStore store(work / "edits-prefs.json");
  const struct {
    const char* name;
    QSize size;
  } layouts[] = {{"phone", QSize(390, 844)}, {"tablet", QSize(1194, 834)}};
  for (const auto& layout : layouts) {
    // The store outlives the pass, so what the phone pass kept under this key would otherwise be
    // there for the tablet pass.
    store.remove("myEdits");
    PresetManager presets;
    EditManager edits(presets, true);
    PipelineStateManager state;
    EditorServices services{store, edits, state, presets, libraryRoot, work / "container", {}, [] { return true; }};
    EditorPage page(std::move(services), asset);
    page.resize(layout.size);
    page.show();
    EditsPanel* panel = page.editsPanel();
    if (!page.opened() || !panel) {
      std::cerr << "the edits' editor did not open: " << page.failureMessage().toStdString() << "\n";
      ++failures;
      continue;
    }
    // The looks, saved as the user saves them: changed by hand, then "+" and a name.
    EditActions& actions = panel->actions();
    for (const Look& look : kLooks) {
      // All looks are made in one session. Without this reset the FADE of 60 from "Faded summer"
      // could carry into "Night\nstreets", which sets no FADE itself.
      for (QELTool& tool : page.session().tools().qelTools) {
        tool.currentValue = tool.defaultValue;
        tool.rawCurrentValue = tool.rawDefaultValue;
        tool.currentValue2 = tool.defaultValue2;
      }
      if (look.film)
        page.session().selectFilmNamed(look.film);
      else
        page.session().selectNoFilm(false);
      for (const auto& [tool, position] : look.sliders) page.session().setSliderPosition(tool, position, false, nullptr);
      page.session().ConstructEditAndStoreAsLastAppliedEdit();
      actions.editClicked(actions.entries().front());
      actions.NewEditConfirm(look.name);
    }
    // Entry 0 is the "+", so saved edits start at 1; five looks make 5 the last valid index.
    actions.editClicked(actions.entries()[1]);
    actions.ApplyEdit();
    page.myEditsButtonClick();
    panel->strip()->scrollToStart();
    const bool thumbnails = waitUntil([&] { return panel->thumbnailsWaiting() == 0; });
    if (!thumbnails) ++failures, std::cerr << "the edits' thumbnails did not arrive\n";
    bool drawn = false;
    QObject::connect(&page, &EditorPage::frameShown, [&drawn] { drawn = true; });
    page.TriggerImageProcessing();
    // Waits for a frame as well as an empty render queue, since the queue alone may be empty
    // before anything new is shown.
    waitUntil([&] { return drawn && page.session().rendersWaiting() == 0; });
    save(page, QString("edits-strip-%1.png").arg(layout.name));

    // An edit being tried: its apply and discard controls, the tabs dimmed.
    drawn = false;
    // The flag is cleared before the click, so an earlier frame cannot end the wait and one drawn
    // during the click is not lost.
    actions.editClicked(actions.entries()[3]);
    waitUntil([&] { return drawn && page.session().rendersWaiting() == 0; });
    save(page, QString("edits-preview-%1.png").arg(layout.name));

    actions.DiscardEdit();

    // The menu of an edit, over the page.
    ButtonStrip* strip = panel->strip();
    strip->scrollToStart();
    StripButton* button = strip->button(2);
    // Emitting the signal directly opens the menu without holding a press for real.
    emit strip->buttonLongPressed(2, button->mapToGlobal(button->rect().center()));
    QApplication::processEvents();
    if (EditMenu* menu = panel->menu()) {
      QPixmap picture = pageWithMenu(page, *menu);
      QLabel holder;
      holder.setPixmap(picture);
      // The pixmap's size is in device pixels and the label's is not: at a ratio of 2, 780 x 1688
      // becomes 390 x 844.
      holder.resize(picture.size() / picture.devicePixelRatio());
      save(holder, QString("edits-menu-%1.png").arg(layout.name));
      menu->close();
    } else {
      ++failures, std::cerr << "the edits' menu did not open\n";
    }

    actions.organiseEdits();
    QApplication::processEvents();
    panel->organiser()->list()->setCurrentRow(2);
    save(page, QString("edits-organiser-%1.png").arg(layout.name));
    actions.editsTableClose();

    actions.renameEdit(actions.entries()[4]);
    QApplication::processEvents();
    save(page, QString("edits-name-dialog-%1.png").arg(layout.name));
    actions.NewEditClose();
    page.navigateToStartScreen(false);
  }
  setKitAnimationTimeScale(1);
  return failures;
}

}  // namespace orvane::ui
