#pragma once
// The film definitions the tests check, loaded once.
#include <stdexcept>

#include "tools/filmgen/FilmDefinitions.h"

namespace film_tests {

inline const filmgen::FilmSet& films() {
  static const filmgen::FilmSet set = [] {
    std::string error;
    auto s = filmgen::loadFilmSet(FILM_DEFINITIONS, &error);
    if (!s) throw std::runtime_error(error);
    return *s;
  }();
  return set;
}

}  // namespace film_tests
