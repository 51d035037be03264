/*
 * Searches the loaded catalogues by plain linear scans, with no index or cache to keep up to date.
 * Tools and films come back as pointers into the caller's container, so they hold only while that
 * container and its vectors stay unchanged.
 */
#include "catalog/CatalogLookups.h"

#include "catalog/QELPreset.h"

namespace orvane {

QELTool* toolNamed(QELToolContainer* tools, std::string_view name) {
  if (!tools) return nullptr;
  for (QELTool& tool : tools->qelTools)
    if (tool.toolName == name) return &tool;
  return nullptr;
}

const QELTool* toolNamed(const QELToolContainer* tools, std::string_view name) {
  // The cast is only there to share the loop: the other overload does not write to the container,
  // and the result becomes const again on return.
  return toolNamed(const_cast<QELToolContainer*>(tools), name);
}

QELTool* toolShownAs(QELToolContainer* tools, std::string_view shownName, bool isRAWMode) {
  if (!tools) return nullptr;
  for (QELTool& tool : tools->qelTools)
    if ((isRAWMode ? tool.rawToolName : tool.toolName) == shownName) return &tool;
  return nullptr;
}

std::optional<FilmMatch> findFilmByLookupName(const QELFilmCategoryContainer* films, std::string_view lookupName) {
  if (!films || lookupName == kDefaultLookupName || lookupName == kNoFilmDisplayName) return std::nullopt;
  // The scan does not stop at a hit, so a later film overwrites an earlier one: an image listed in
  // categories 2 and then 5 gives 5.
  std::optional<FilmMatch> match;
  for (const QELFilmCategory& category : films->qelFilmCategories)
    for (const QELFilmPack& pack : category.qelFilmPacks)
      for (const QELFilm& film : pack.qelFilms)
        if (film.lookupImageName == lookupName) match = FilmMatch{&film, category.filterCategory};
  return match;
}

std::int32_t filmCategoryOfLookupName(const QELFilmCategoryContainer* films, std::string_view lookupName) {
  const auto match = findFilmByLookupName(films, lookupName);
  return match ? match->filterCategory : -1;
}

FilmChoice filmChoice(const QELFilm& film) {
  if (film.isNone) return {kDefaultLookupName, kNoFilmDisplayName};
  return {film.lookupImageName, film.filterName};
}

std::vector<const QELFilm*> filmsOfCategory(const QELFilmCategoryContainer* films, std::int32_t filterCategory) {
  std::vector<const QELFilm*> strip;
  if (!films) return strip;
  for (const QELFilmCategory& category : films->qelFilmCategories) {
    if (category.filterCategory != filterCategory) continue;
    for (const QELFilmPack& pack : category.qelFilmPacks)
      for (const QELFilm& film : pack.qelFilms) strip.push_back(&film);
  }
  return strip;
}

std::optional<std::int32_t> newestFeatureNumber(const WhatsNewContainer* whatsNew) {
  if (!whatsNew) return std::nullopt;
  std::optional<std::int32_t> newest;
  // Starting from an empty optional rather than 0 keeps negative numbers right: -3 and -1 give -1.
  for (const WhatsNew& feature : whatsNew->whatsNew)
    if (!newest || feature.id > *newest) newest = feature.id;
  return newest;
}

}  // namespace orvane
