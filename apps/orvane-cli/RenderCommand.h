#pragma once
// orvane-cli render: a photo through the film-emulation chain at full resolution, as the
// editor would open and export it; and the film catalogue.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "catalog/QELFilm.h"

namespace orvane::cli {

struct RenderRequest {
  std::filesystem::path input, output;
  std::string film;                // display name or look-up image name; empty: none
  std::vector<std::string> sets;   // "GRAIN=40" (slider positions), "GRAIN:2=-20" for a second slider
  std::filesystem::path look;      // a saved look (QELPreset JSON)
  bool preview = false;            // render the viewport copy instead of the full picture
  bool dateStamp = false;
  double quality = 0.95;           // JPEG
};

// The film with this display name or look-up image name (any case, ".png" optional),
// and its category.
const QELFilm* findFilm(const QELFilmCategoryContainer& films, const std::string& name, std::int32_t& category);

int render(std::ostream& out, std::ostream& err, const RenderRequest& request);
int listFilms(std::ostream& out, std::ostream& err);

}  // namespace orvane::cli
