/*
 * Carries film choices between the strip, the session and the stored category. A tap goes through
 * filterClicked to ApplyLookup, which sets the session's film and then asks for a render.
 * Selection by name first updates the strip, then takes the same path unless processing is off.
 * Rebuilding a category uses that quiet form, so browsing categories neither changes the look nor
 * renders.
 */
#include "editor/FilmInteraction.h"

#include "catalog/CatalogLookups.h"
#include "catalog/QELPreset.h"
#include "catalog/UserDefaultsManager.h"
#include "pipeline/GrainStage.h"

namespace orvane {

// The session and strip are held by reference and must outlive this object. The store may be null
// and either hook may be empty; each is checked before use.
FilmInteraction::FilmInteraction(EditorSession& session, QELFilmScrollView& strip, prefs::PreferencesStore* store,
                                 Hooks hooks)
    : session_(session), strip_(strip), store_(store), hooks_(std::move(hooks)) {}

std::int32_t FilmInteraction::startCategory() const {
  // Without a store, -1 stands for nothing remembered. A remembered number that no longer matches
  // a loaded category also falls through to 0.
  const std::int64_t stored = store_ ? UserDefaultsManager::GetFilterCategory(*store_) : -1;
  for (const QELFilmCategory& c : session_.films().qelFilmCategories)
    if (c.filterCategory == stored) return c.filterCategory;
  return 0;
}

void FilmInteraction::sessionOpened(std::int32_t category) {
  strip_ = QELFilmScrollView();
  session_.state().currentlySelectedFilmCategory = category;
  rebuildForCategory(category);
}

void FilmInteraction::filterClicked(const FilmStripReport& report, std::int32_t category) {
  // Set before ApplyLookup, which requests the render, so the grain flag already fits the new
  // film.
  HelperManager::UpdateGrainTextureMonoFlag(report.lookupName, session_.state());
  ApplyLookup(report.lookupDisplayName, report.isLookupApplied, report.lookupName, true, category);
  // Must follow ApplyLookup, since it records the look the session now holds.
  session_.ConstructEditAndStoreAsLastAppliedEdit();
  if (hooks_.lookChanged) hooks_.lookChanged();
}

void FilmInteraction::ApplyLookup(const std::string& displayName, bool isLookupApplied, const std::string& lookupName,
                                  bool showFilterName, std::int32_t category) {
  // The session sets the state's film and tells the screen (the indicator dot, the
  // film's name over the picture when asked for).
  if (!isLookupApplied) {
    session_.selectNoFilm(showFilterName);
  } else {
    QELFilm film;
    film.filterName = displayName;
    film.lookupImageName = lookupName;
    session_.selectFilm(film, category, showFilterName);
  }
  if (hooks_.render) hooks_.render();
}

void FilmInteraction::SelectFilterByName(const std::string& lookupName, const std::string& lookupDisplayName,
                                         bool noProcessing, bool showFilterName, std::int32_t category) {
  const PipelineStateManager& state = session_.state();
  const std::string defaultName = state.defaultLookupName.empty() ? kDefaultLookupName : state.defaultLookupName;
  const std::string defaultDisplay =
      state.defaultDisplayLookupName.empty() ? kNoFilmDisplayName : state.defaultDisplayLookupName;
  // The strip resolves the names against these defaults; ApplyLookup below receives the strip's
  // results, not the raw arguments.
  strip_.selectFilm(lookupName, lookupDisplayName, defaultName, defaultDisplay);
  // A film shown in another category still gives the strip its identifier, so that the
  // strip of that category selects it when it is built.
  if (strip_.isLookupApplied && strip_.selectedIndex() < 0)
    if (const auto match = findFilmByLookupName(&session_.films(), strip_.lookupName))
      strip_.lookupId = match->film->lookupId;
  session_.state().currentlySelectedFilmCategory = category;
  if (!noProcessing)
    ApplyLookup(strip_.lookupDisplayName, strip_.isLookupApplied, strip_.lookupName, showFilterName, category);
}

bool FilmInteraction::categoryChanged(const std::string& carouselId, std::int32_t value) {
  if (carouselId != kFilmsCarouselId) return false;
  PipelineStateManager& state = session_.state();
  // With 2 current, a report of 2 returns false and a report of 3 returns true. The state takes 3
  // at once, so repeating it returns false: the caller must act on the first true.
  const bool rebuild = state.currentlySelectedFilmCategory == -1 || state.currentlySelectedFilmCategory != value;
  if (rebuild) state.currentlySelectedFilmCategory = value;
  if (store_) UserDefaultsManager::SaveFilterCategory(value, *store_);
  return rebuild;
}

void FilmInteraction::rebuildForCategory(std::int32_t category) {
  // Built first, because the selection below works on the strip's new contents.
  strip_.initScrollViewForCategory(session_.films(), category);
  // The film on the picture is selected again, so the strip never names another one.
  const FilmChoice film = session_.chosenFilm();
  SelectFilterByName(film.lookupName, film.displayName, true, false, category);
}

}  // namespace orvane
