#pragma once
// The film definitions: one data file (films.json) lists the categories, their packs and
// films, each with the parameters that differ from its category's and the global defaults.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/filmgen/FilmModel.h"

namespace filmgen {

struct FilmDefinition {
  std::string name;        // the display name
  std::string file;        // the look-up image's file name
  std::string id;          // unique look-up identifier
  std::string look;        // what it is meant to look like
  int category = 0;
  std::string pack;
  bool firstInPack = false;
  FilmParameters parameters;
};

struct FilmSet {
  std::vector<FilmDefinition> films;
  std::vector<std::pair<int, std::string>> categories;  // number and label, in order
};

// Nothing (and `error`) for a file that cannot be read or holds an unknown parameter.
std::optional<FilmSet> loadFilmSet(const std::filesystem::path& file, std::string* error);

}  // namespace filmgen
