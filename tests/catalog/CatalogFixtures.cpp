/*
 * Builds the data the catalogue tests share, either by loading the shipped resources through the
 * real loader or by filling records in code. The in-code records are deterministic, and tests
 * refer to their names, positions and category numbers.
 */
#include "tests/catalog/CatalogFixtures.h"

#include "catalog/CatalogDocuments.h"

namespace catalog_fixtures {
using namespace orvane;

// The bundle is created on the first call and lives until the program ends, so the returned
// reference stays valid.
const foundation::Bundle& shippedBundle() {
  static const foundation::Bundle bundle(ORVANE_SOURCE_RESOURCES);
  return bundle;
}

QELToolContainer shippedTools() {
  std::optional<QELToolContainer> tools;
  deserialiseTools(tools, false, true, shippedBundle());
  // If the load left no container, `value()` throws, and the calling test fails here instead of
  // running on empty data.
  return tools.value();
}

QELTool makeTool(const std::string& name, float min, float max, float def, float rawMin, float rawMax, float rawDef) {
  QELTool t;
  t.toolName = t.rawToolName = t.labelText = name;
  t.minValue = min;
  t.maxValue = max;
  t.defaultValue = t.currentValue = def;
  t.rawMinValue = rawMin;
  t.rawMaxValue = rawMax;
  t.rawDefaultValue = t.rawCurrentValue = rawDef;
  t.minScaleValue = -100;
  t.maxScaleValue = 100;
  // Equals the span of the scale above, from -100 to 100.
  t.range = 200;
  t.minValue2 = 0.5f;
  t.maxValue2 = 1.5f;
  t.defaultValue2 = t.currentValue2 = 1.0f;
  t.range2 = 100;
  return t;
}

QELFilmCategoryContainer sampleFilms() {
  QELFilm none{"None", "no film", "lookup.png", "none", true, true};
  QELFilm gold{"Gold 200", "warm negative", "kodak-gold.png", "gold", false, true};
  QELFilm pan{"Pan 400", "black and white", "pan-400.png", "pan", false, true};
  QELFilm goldBw{"Gold 200 BW", "the same image again", "kodak-gold.png", "gold-bw", false, false};
  QELFilm identity{"Plain", "names the identity image", "lookup.png", "plain", false, false};
  // Order matters: "None" must stay first in category 0, and the second "kodak-gold.png" must come
  // after the first for the last-match tests.
  return {{QELFilmCategory{0, {QELFilmPack{"starter", {none, gold, identity}}}},
           QELFilmCategory{3, {QELFilmPack{"mono", {pan, goldBw}}}}}};
}

}  // namespace catalog_fixtures
