#pragma once
// Small fixtures shared by the catalogue tests.
#include <string>

#include "catalog/QELFilm.h"
#include "catalog/QELTool.h"
#include "platform/foundation/Bundle.h"

namespace catalog_fixtures {

// The documents as shipped in the repository's resources/.
const foundation::Bundle& shippedBundle();

// The shipped "Tools" catalogue.
orvane::QELToolContainer shippedTools();

// A tool record with every field, for tables of cases.
orvane::QELTool makeTool(const std::string& name, float min, float max, float def, float rawMin, float rawMax,
                         float rawDef);

// Two categories; "kodak-gold.png" appears twice, last in category 3.
orvane::QELFilmCategoryContainer sampleFilms();

}  // namespace catalog_fixtures
