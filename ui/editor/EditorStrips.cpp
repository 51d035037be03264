/*
 * Connects the film and tool strips to the editor page. User input arrives as widget signals, goes
 * to films_ or tools_, which work on filmState_ and toolState_, and the outcome is written back to
 * the widgets and, for slider values, passed on to the page. The page reports in the other
 * direction through filmSelected() and toolStripChanged(), which do nothing until sessionOpened()
 * has run. Film thumbnails are made on worker threads and join the strip through the main thread's
 * event queue.
 */
#include "ui/editor/EditorStrips.h"

#include <QBoxLayout>
#include <QEvent>
#include <QImage>
#include <QTimer>

#include "editor/CarouselPages.h"
#include "editor/StripButtonSizes.h"
#include "shell/DeviceTypeManager.h"
#include "ui/editor/AdjustmentsPanel.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/FilmNameLabel.h"
#include "ui/editor/FilmStripView.h"
#include "ui/kit/CategoryCarousel.h"
#include "ui/kit/PanelLook.h"

namespace orvane::ui {
namespace {

// The QImage constructor used here only wraps the bitmap's pixels, so copy() is what gives the
// result its own memory. The image is used later on another thread, when the borrowed bitmap may
// be gone.
QImage imageOf(const img::Bitmap& thumbnail) {
  return QImage(thumbnail.row(0), thumbnail.width(), thumbnail.height(), qsizetype(thumbnail.rowBytes()),
                QImage::Format_RGBA8888)
      .copy();
}

}  // namespace

// The order matters: a title's position is the category number used by the carousel and films_, so
// 0 is NEGATIVE and 3 is BW. The list's size is also the bound filmSelected() checks a category
// against.
const QStringList& EditorStrips::filmCategoryTitles() {
  static const QStringList titles{"NEGATIVE", "SLIDE", "INSTANT", "BW", "VINTAGE"};
  return titles;
}

EditorStrips::EditorStrips(EditorPage& page, prefs::PreferencesStore& store, QWidget* picture)
    : QObject(&page),
      page_(page),
      store_(store),
      films_(page.session(), filmState_, &store,
             {[this] { page_.TriggerImageProcessing(); }, [this] { emit lookChanged(); }}),
      tools_(page.session(), toolState_, &store,
             {[this] { page_.TriggerImageProcessing(); }, [this] { emit lookChanged(); }}),
      filmName_(new FilmNameLabel(picture)) {
  // Made on worker threads; shown on the main one, for the current picture only.
  thumbnails_ = std::make_unique<FilmThumbnails>([this](std::uint64_t job, const std::string& name,
                                                        const img::Bitmap& thumbnail) {
    // The pixels are copied on the worker before the call is queued. The job number is compared
    // only on delivery, on the main thread, so a thumbnail still queued when a newer job has
    // started is dropped instead of landing in the new picture's strip.
    QMetaObject::invokeMethod(this, [this, job, name, image = imageOf(thumbnail)] {
      if (job != thumbnails_->job()) return;
      filmStrip_->setThumbnail(name, image);
      emit thumbnailReady(QString::fromStdString(name));
    }, Qt::QueuedConnection);
  });
  buildFilmsPanel(page.panel(EditorPanel::Films));
  buildAdjustmentsPanel(page.panel(EditorPanel::Adjustments));
  // Needs both panels built, since it reaches into the carousel, the film strip and the
  // adjustments panel.
  setLayout(layout_);
  // The phone strips follow the device class of the window's size, which any resize may change.
  page.installEventFilter(this);
}

// Only watches: the base class's false is returned, so the page still receives its resize event.
bool EditorStrips::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &page_ && event->type() == QEvent::Resize) applyLayoutSizes();
  return QObject::eventFilter(watched, event);
}

EditorStrips::~EditorStrips() {
  // The thumbnails' threads end before anything they report to goes.
  thumbnails_.reset();
}

// The panel must already have a layout, as the band is added to it rather than to a new one.
void EditorStrips::buildFilmsPanel(QWidget* panel) {
  auto* band = new QWidget;
  band->setObjectName("filmsBand");
  carousel_ = new CategoryCarousel;
  carousel_->setObjectName("filmsCategoryScrollView");
  carousel_->setId(FilmInteraction::kFilmsCarouselId);
  carousel_->setAccessibleName("Film category");
  filmStrip_ = new FilmStripView(filmState_);
  auto* column = new QVBoxLayout(band);
  setUpPanelColumn(*column);
  column->addWidget(carousel_);
  column->addWidget(filmStrip_);
  panel->layout()->setContentsMargins(0, 0, 0, 0);
  panel->layout()->addWidget(band);
  panel->setTabOrder(carousel_, filmStrip_->strip());

  connect(carousel_, &CategoryCarousel::changedCategoryTo, this,
          [this](CategoryCarousel* c, int value, const QString&) { categoryChanged(c->id(), value); });
  // The strip's report does not carry the category as a separate argument, so the one the carousel
  // shows at that moment is passed along.
  filmStrip_->onReport = [this](const FilmStripReport& report) {
    films_.filterClicked(report, carousel_->currentIntValue());
  };
}

void EditorStrips::buildAdjustmentsPanel(QWidget* panel) {
  adjustments_ = new AdjustmentsPanel(toolState_);
  panel->layout()->setContentsMargins(0, 0, 0, 0);
  panel->layout()->addWidget(adjustments_);
  adjustments_->toolStrip()->onToolClicked = [this](int index) { toolClicked(index); };
  // Both sliders share the same handlers, and the captured flag tells which one moved. A reset
  // request ignores the flag because it covers the whole tool.
  for (const bool second : {false, true}) {
    ToolSlider* s = adjustments_->slider(second);
    // Pressing only brings up the value label; the tool's value is not touched until the slider
    // moves or is released.
    connect(s, &ToolSlider::touchDown, this, [this](int value) {
      adjustments_->showValue(ToolInteraction::valueLabel(value));
      adjustments_->fadeValueLabel(true);
    });
    connect(s, &ToolSlider::moved, this, [this, second](int value) { sliderMoved(second, value); });
    connect(s, &ToolSlider::touchUp, this,
            [this, second](int value, bool byPointer) { sliderReleased(second, value, byPointer); });
    connect(s, &ToolSlider::doubleClicked, this, [this, second] { sliderDoubleClicked(second); });
    connect(s, &ToolSlider::resetRequested, this, &EditorStrips::resetTool);
  }
  connect(adjustments_->diceButton(), &QAbstractButton::clicked, this, &EditorStrips::diceTapped);
  connect(adjustments_->dateStampSwitch(), &ToggleSwitch::switchFlipped, this, [this](bool on) {
    tools_.timestampSwitchChanged(on);
    marksChanged();
  });
}

void EditorStrips::setLayout(LayoutKind kind) {
  layout_ = kind;
  applyPanelLook(*carousel_, layout_ == LayoutKind::Phone);
  applyLayoutSizes();
}

void EditorStrips::applyLayoutSizes() {
  // Phone strips follow the device class; tablet strips take the tablet row.
  const bool responsive = layout_ == LayoutKind::Tablet;
  const int deviceType = sharedDeviceTypeManager().GetDeviceType();
  filmStrip_->setButtonSize(filmButtonSize(deviceType, responsive));
  adjustments_->toolStrip()->setButtonSize(toolButtonSize(deviceType, responsive));
}

// The order counts. opened_ is set first because TapHighlightedTool() returns early without it,
// and the tool buttons are loaded before one is tapped. The carousel gets its titles before a
// category is chosen among them, and films_ takes up that category before the film buttons are
// built from the shared state.
void EditorStrips::sessionOpened() {
  opened_ = true;
  tools_.sessionOpened();
  adjustments_->toolStrip()->reloadButtons();
  TapHighlightedTool();
  const std::int32_t category = films_.startCategory();
  carousel_->setCategoriesArray(filmCategoryTitles());
  carousel_->setCurrentValue(category, false);
  films_.sessionOpened(category);
  filmStrip_->reloadButtons();
  startThumbnails();
  marksChanged();
}

// Collects the films of every category, not just the shown one, so changing category needs no new
// job. A video's thumbnails are made from its asset, a photo's from the unprocessed image.
void EditorStrips::startThumbnails() {
  std::vector<std::string> names;
  for (const QELFilmCategory& c : page_.session().films().qelFilmCategories)
    for (const QELFilmPack& pack : c.qelFilmPacks)
      for (const QELFilm& film : pack.qelFilms) names.push_back(film.lookupImageName);
  PipelineStateManager& state = page_.session().state();
  if (state.isVideo)
    thumbnails_->makeForMovie(state.avAsset, std::move(names), kThumbnailWidth, kThumbnailHeight);
  else
    thumbnails_->make(state.unprocessedImage, std::move(names), kThumbnailWidth, kThumbnailHeight);
}

// With category 1 shown, a film of category 3 moves the carousel to 3 and rebuilds the strip. A
// category of 1, a negative one or one that is not accepted leaves the carousel alone and only
// selects the film by name within category 1.
void EditorStrips::filmSelected(const FilmChoice& film, std::int32_t category, bool showFilterName) {
  if (!opened_) return;
  const int shown = carousel_->currentIntValue();
  if (category >= 0 && category != shown && CarouselPages::acceptsValue(category, int(filmCategoryTitles().size()))) {
    // A look's film in another category: the carousel and the strip follow it.
    carousel_->setCurrentValue(category, false);
    rebuildFilmStrip(category);
  } else {
    films_.SelectFilterByName(film.lookupName, film.displayName, true, false, shown);
    filmStrip_->syncSelection();
  }
  if (showFilterName) filmName_->showName(QString::fromStdString(film.displayName));
}

// When films_ turns the change down, the strip stays as it is. Otherwise the rebuild is handed to
// the slide animation as a callback instead of running here.
void EditorStrips::categoryChanged(const QString& id, int value) {
  if (!films_.categoryChanged(id.toStdString(), value)) return;
  filmStrip_->slideOutAndBack([this, value] { rebuildFilmStrip(value); });
}

void EditorStrips::rebuildFilmStrip(std::int32_t category) {
  films_.rebuildForCategory(category);
  filmStrip_->reloadButtons();
  // A negative index means no film in this category is selected, and the keyboard position is then
  // left alone.
  if (const int selected = filmState_.selectedIndex(); selected >= 0) filmStrip_->strip()->setKeyboardIndex(selected);
}

void EditorStrips::TapHighlightedTool() {
  if (!opened_ || toolState_.buttons().empty()) return;
  // With nothing selected the index is negative, for example -1, and max() turns it into 0, the
  // first tool. The empty list was ruled out above, so index 0 exists.
  toolClicked(std::max(0, toolState_.selectedIndex()));
}

void EditorStrips::toolClicked(int index) {
  const auto selection = tools_.toolClicked(index);
  if (!selection) return;
  adjustments_->showSelection(*selection);
  // A tool chosen at the edge (or by the program) comes fully into view.
  adjustments_->toolStrip()->strip()->setKeyboardIndex(index);
  marksChanged();
}

// Brings the panel in line after the tool values changed outside the sliders; the sliders are
// reloaded only if tools_ has a selection to restore.
void EditorStrips::toolStripChanged() {
  if (!opened_) return;
  tools_.UpdateToolValueChangeIndicator();
  if (const auto selection = tools_.restoreToolValue()) adjustments_->showSelection(*selection);
  marksChanged();
}

std::string EditorStrips::selectedRecordName() const {
  const QELTool* tool = toolState_.selectedTool();
  return tool ? tool->toolName : std::string();
}

// The position in the change may differ from the one the slider reported. If the slider sits at 52
// and the change says 50, the slider is set to 50 and the label shows the change's text. Signals
// are blocked meanwhile, so this correction cannot come back as another user move.
void EditorStrips::showChange(bool second, const ToolInteraction::SliderChange& change) {
  ToolSlider* s = adjustments_->slider(second);
  if (s->value() != change.position) {
    const QSignalBlocker quiet(s);
    s->setValue(change.position);
  }
  adjustments_->showValue(change.valueLabel);
}

void EditorStrips::sliderMoved(bool second, int position) {
  const ToolInteraction::SliderChange change = tools_.toolValueChanged(second, position);
  showChange(second, change);
  // The page receives the position from the change, not the raw one, and hears nothing of a move
  // that was not accepted.
  if (change.accepted) page_.toolValueChanged(selectedRecordName(), change.position, second);
  marksChanged();
}

void EditorStrips::sliderReleased(bool second, int position, bool byPointer) {
  const ToolInteraction::SliderChange change = tools_.touchUp(second, position, byPointer);
  showChange(second, change);
  if (change.accepted) page_.toolTouchUp(selectedRecordName(), change.position, second);
  // A pointer release fades out the label that the press faded in. A keyboard step had no press,
  // so the label is flashed instead.
  if (byPointer)
    adjustments_->fadeValueLabel(false);
  else
    adjustments_->flashValueLabel();
  marksChanged();
}

void EditorStrips::sliderDoubleClicked(bool second) {
  if (const auto setup = tools_.restoreToolValueToDefault(second)) {
    adjustments_->configure(second, *setup);
    adjustments_->showValue(ToolInteraction::valueLabel(setup->position));
  }
  marksChanged();
}

// Restores both sliders first and then asks for a single render covering the two. A slider for
// which tools_ returns no setup is left as it is.
void EditorStrips::resetTool() {
  const QELTool* tool = toolState_.selectedTool();
  if (!tool) return;
  for (const bool second : {false, true})
    if (const auto setup = tools_.restoreToolValueToDefault(second)) adjustments_->configure(second, *setup);
  page_.TriggerImageProcessing();
  marksChanged();
}

// Only the first slider is set up again, and only if the dice produced a value.
void EditorStrips::diceTapped() {
  if (const auto setup = tools_.diceButtonTouchUp()) adjustments_->configure(false, *setup);
  marksChanged();
}

// Run at the end of the handlers that can alter a tool's value, so the buttons' marks and the
// indicator outside the panel stay in step.
void EditorStrips::marksChanged() {
  adjustments_->toolStrip()->syncButtons();
  emit toolIndicatorChanged(tools_.toolIndicatorVisible());
}

}  // namespace orvane::ui
