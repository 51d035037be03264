/*
 * Describes the film catalogue as four nested JSON records, from the container through categories
 * and packs down to single films. Selecting a film needs both ends of that path: the film gives
 * the look-up name, and the category two levels up gives the number that travels with it.
 */
#pragma once
// The film catalogue ("FreeLookups"): categories, packs and films.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/JsonRecord.h"

namespace orvane {

struct QELFilm {
  std::string filterName;
  std::string filterDescription;
  // findFilm matches this name without regard to case, with or without its ".png" ending;
  // filterName is its other search key.
  std::string lookupImageName;
  std::string lookupId;
  bool isNone = false;
  bool isFirstInPack = false;

  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("filterName", &QELFilm::filterName),
                      field("filterDescription", &QELFilm::filterDescription),
                      field("lookupImageName", &QELFilm::lookupImageName),
                      field("lookupId", &QELFilm::lookupId),
                      field("isNone", &QELFilm::isNone),
                      field("isFirstInPack", &QELFilm::isFirstInPack)};
  }
};

struct QELFilmPack {
  std::string name;
  std::vector<QELFilm> qelFilms;

  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("name", &QELFilmPack::name), field("qelFilms", &QELFilmPack::qelFilms)};
  }
};

struct QELFilmCategory {
  // The editor passes -1 in place of this number when no film is selected.
  std::int32_t filterCategory = 0;
  std::vector<QELFilmPack> qelFilmPacks;

  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("filterCategory", &QELFilmCategory::filterCategory),
                      field("qelFilmPacks", &QELFilmCategory::qelFilmPacks)};
  }
};

struct QELFilmCategoryContainer {
  std::vector<QELFilmCategory> qelFilmCategories;

  static constexpr auto fields() {
    return std::tuple{json::field("qelFilmCategories", &QELFilmCategoryContainer::qelFilmCategories)};
  }
};

}  // namespace orvane
