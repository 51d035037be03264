/*
 * Keeps the film buttons of one category in step with the film the strip stands for. A tap takes
 * two calls: filterClicked() only moves the highlight, then update() adopts the button's film and
 * reports it if it differs. selectFilm() goes the other way, from a saved film to the buttons.
 * Rebuilding derives the highlight from lookupId alone, so the other methods keep that field
 * current.
 */
#include "editor/QELFilmScrollView.h"

#include "catalog/QELPreset.h"

namespace orvane {

void QELFilmScrollView::initScrollViewForCategory(const QELFilmCategoryContainer& films, std::int32_t category) {
  buttons_.clear();
  category_ = category;
  for (const QELFilmCategory& c : films.qelFilmCategories) {
    if (c.filterCategory != category) continue;
    for (const QELFilmPack& pack : c.qelFilmPacks)
      for (const QELFilm& film : pack.qelFilms) {
        QELFilmButton b{film.lookupImageName, film.filterName, film.lookupId, film.isNone, film.isFirstInPack, pack.name};
        // With no film chosen, the button is found by its display name, whatever identifier it
        // carries.
        b.selected = (lookupId == kNoLookupId && b.lookupDisplayName == kNoFilmDisplayName) || b.lookupId == lookupId;
        buttons_.push_back(std::move(b));
      }
    break;  // the first category with that number
  }
}

void QELFilmScrollView::filterClicked(int index) {
  // An index that matches no button, such as -1, clears the selection.
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i].selected = int(i) == index;
}

std::optional<FilmStripReport> QELFilmScrollView::update(int index) {
  if (index < 0 || index >= int(buttons_.size())) return std::nullopt;
  const QELFilmButton& b = buttons_[std::size_t(index)];
  // Compared before the fields below are overwritten. The second test is needed because a "None"
  // button's own image name may differ from the default name stored for it.
  const bool unchanged = b.lookupName == lookupName || (b.isNone && lookupName == kDefaultLookupName);
  lookupId = b.lookupId;
  if (b.isNone) {
    lookupName = kDefaultLookupName;
    isLookupApplied = false;
    lookupDisplayName = kNoFilmDisplayName;
  } else {
    lookupName = b.lookupName;
    lookupDisplayName = b.lookupDisplayName;
    isLookupApplied = true;
  }
  if (unchanged) return std::nullopt;
  return FilmStripReport{isLookupApplied, lookupName, lookupDisplayName};
}

void QELFilmScrollView::selectFilm(const std::string& name, const std::string& displayName,
                                   const std::string& defaultLookupName, const std::string& defaultDisplayName) {
  const bool none = name.empty() || name == kDefaultLookupName;
  lookupName = none ? defaultLookupName : name;
  lookupDisplayName = none ? defaultDisplayName : displayName;
  if (none) lookupId = kNoLookupId;
  for (QELFilmButton& b : buttons_) b.selected = b.lookupName == lookupName;
  // The identity keeps "0000" even if a button shows its image, because a rebuild looks for the
  // "None" button by that value.
  if (const int selected = selectedIndex(); selected >= 0 && !none) lookupId = buttons_[std::size_t(selected)].lookupId;
  isLookupApplied = lookupName != defaultLookupName;
}

int QELFilmScrollView::selectedIndex() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].selected) return int(i);
  return -1;
}

int QELFilmScrollView::indexOfLookupName(const std::string& name) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].lookupName == name) return int(i);
  return -1;
}

}  // namespace orvane
