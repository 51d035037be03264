/*
 * Reads the film list from JSON into a FilmSet, keeping the order of the file. Parameters are
 * layered: each category starts from the built-in FilmParameters, its defaults are applied over
 * them, and each film copies that result and applies its own values last. Helpers report bad data
 * by throwing, and loadFilmSet turns the exception into an empty result with a message, so a
 * caller never gets a partly filled set.
 */
#include "tools/filmgen/FilmDefinitions.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace filmgen {
namespace {

using nlohmann::json;

// A single number stands for all three channels: 0.5 becomes {0.5, 0.5, 0.5}. An array with fewer
// than three entries throws, while further entries are ignored.
Triple triple(const json& v) {
  if (v.is_number()) return {v.get<double>(), v.get<double>(), v.get<double>()};
  return {v.at(0).get<double>(), v.at(1).get<double>(), v.at(2).get<double>()};
}

// Applies one parameter; throws for a name the model does not know.
void apply(FilmParameters& p, const std::string& key, const json& v, const std::map<std::string, Matrix>& matrices) {
  if (key == "kind") {
    const std::string k = v.get<std::string>();
    p.kind = k == "neg" ? Kind::Negative : k == "rev" ? Kind::Reversal : k == "bw" ? Kind::BlackAndWhite
                                                                                    : throw std::runtime_error("kind " + k);
  } else if (key == "U") {
    // The film names a matrix from the file's shared list; an unknown name throws here.
    p.U = matrices.at(v.get<std::string>());
  } else if (key == "tint") {
    p.tint = std::array<Triple, 3>{triple(v.at(0)), triple(v.at(1)), triple(v.at(2))};
  } else if (key == "gamma") {
    p.gamma = triple(v);
  } else {
    // Maps each JSON key to the field it sets, since some spellings differ, such as sat_in and
    // satIn. A new plain parameter needs an entry here or in triples, or files that use it are
    // rejected. Each key sets a field of its own, so the order of the keys doesn't matter.
    static const std::map<std::string, double FilmParameters::*> numbers = {
        {"a", &FilmParameters::a},       {"h", &FilmParameters::h},           {"xk", &FilmParameters::xk},
        {"ev", &FilmParameters::ev},     {"flare", &FilmParameters::flare},   {"sat_in", &FilmParameters::satIn},
        {"ii", &FilmParameters::ii},     {"R", &FilmParameters::R},           {"xt", &FilmParameters::xt},
        {"st", &FilmParameters::st},     {"ss", &FilmParameters::ss},         {"silver", &FilmParameters::silver},
        {"pg", &FilmParameters::pg},     {"Pmax", &FilmParameters::pmax},     {"pst", &FilmParameters::pst},
        {"pss", &FilmParameters::pss},   {"fv", &FilmParameters::fv},         {"ymid", &FilmParameters::ymid},
        {"neutralize", &FilmParameters::neutralize}, {"sat", &FilmParameters::sat}};
    static const std::map<std::string, Triple FilmParameters::*> triples = {
        {"wb", &FilmParameters::wb},       {"speed", &FilmParameters::speed}, {"white", &FilmParameters::white},
        {"fade", &FilmParameters::fade},   {"stain", &FilmParameters::stain}, {"bw", &FilmParameters::bw},
        {"filt", &FilmParameters::filt}};
    if (const auto n = numbers.find(key); n != numbers.end()) p.*(n->second) = v.get<double>();
    else if (const auto t = triples.find(key); t != triples.end()) p.*(t->second) = triple(v);
    else throw std::runtime_error("unknown parameter " + key);
  }
}

}  // namespace

std::optional<FilmSet> loadFilmSet(const std::filesystem::path& path, std::string* error) {
  try {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    const json doc = json::parse(in);
    // Filled before the categories are read, because defaults and films refer to matrices by name.
    std::map<std::string, Matrix> matrices;
    for (const auto& [name, m] : doc.at("matrices").items())
      matrices[name] = Matrix{triple(m.at(0)), triple(m.at(1)), triple(m.at(2))};
    FilmSet set;
    std::set<std::string> ids, files;
    for (const json& category : doc.at("categories")) {
      const int number = category.at("filterCategory").get<int>();
      set.categories.emplace_back(number, category.at("label").get<std::string>());
      // Created anew for each category, so nothing carries over from the one before.
      FilmParameters defaults;
      for (const auto& [key, v] : category.at("defaults").items()) apply(defaults, key, v, matrices);
      for (const json& pack : category.at("packs")) {
        bool first = true;
        for (const json& film : pack.at("films")) {
          FilmDefinition f;
          f.name = film.at("name").get<std::string>();
          f.file = film.at("file").get<std::string>();
          // Cuts at the last dot only: "a.b.png" gives "a.b". A name without a dot is kept whole.
          f.id = f.file.substr(0, f.file.rfind('.'));
          f.look = film.at("look").get<std::string>();
          f.category = number;
          f.pack = pack.at("name").get<std::string>();
          // True for the first film of each pack; exchange clears the flag for the others.
          f.firstInPack = std::exchange(first, false);
          f.parameters = defaults;
          for (const auto& [key, v] : film.at("params").items()) apply(f.parameters, key, v, matrices);
          // Checked across all categories. The id needs its own test, because "a.png" and "a.jpg"
          // are different files with the same id.
          if (!ids.insert(f.id).second || !files.insert(f.file).second)
            throw std::runtime_error("film " + f.name + " repeats a file name");
          set.films.push_back(std::move(f));
        }
      }
    }
    return set;
  } catch (const std::exception& e) {
    // The message is optional: error may be null.
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace filmgen
