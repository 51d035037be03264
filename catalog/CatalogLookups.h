#pragma once
// Look-ups over the loaded catalogues. A missing container (nullptr) finds nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/QELFilm.h"
#include "catalog/QELTool.h"
#include "catalog/WhatsNew.h"

namespace orvane {

// The first tool whose toolName is `name`.
QELTool* toolNamed(QELToolContainer* tools, std::string_view name);
const QELTool* toolNamed(const QELToolContainer* tools, std::string_view name);

// The tool selected on the strip: matched by rawToolName while a RAW photo is edited.
QELTool* toolShownAs(QELToolContainer* tools, std::string_view shownName, bool isRAWMode);

struct FilmMatch {
  const QELFilm* film = nullptr;
  std::int32_t filterCategory = -1;
};

// The last film, in catalogue order, whose lookupImageName is `lookupName`. The identity
// "lookup.png" and the display name "None" never match.
std::optional<FilmMatch> findFilmByLookupName(const QELFilmCategoryContainer* films, std::string_view lookupName);

// The category of that film, or -1.
std::int32_t filmCategoryOfLookupName(const QELFilmCategoryContainer* films, std::string_view lookupName);

// What choosing a film applies: its own image and name, or for the no-film entry the
// identity look-up and "None", whatever image that entry names.
struct FilmChoice {
  std::string lookupName;
  std::string displayName;
};
FilmChoice filmChoice(const QELFilm& film);

// The films a category's strip shows: every pack in order, every film in order.
std::vector<const QELFilm*> filmsOfCategory(const QELFilmCategoryContainer* films, std::int32_t filterCategory);

// The largest feature number announced, if any.
std::optional<std::int32_t> newestFeatureNumber(const WhatsNewContainer* whatsNew);

}  // namespace orvane
