#pragma once
// What applying a look needs from the editor beyond the tool records: the dust texture
// of the pipeline state, the film selection and the strip refresh. The editor
// implements it; tests use a recording fake.
#include <cstdint>
#include <string>

#include "catalog/QELFilm.h"

namespace orvane {

class LookTarget {
 public:
  virtual ~LookTarget() = default;

  virtual std::string currentDustTextureName() const = 0;
  // The state takes this texture name.
  virtual void setDustTextureName(const std::string& name) = 0;
  // The state draws a fresh random texture name.
  virtual void chooseNewDustTexture() = 0;
  // The pipeline state is told that the dust texture changed.
  virtual void dustTextureChanged() = 0;

  virtual void selectNoFilm(bool showFilterName) = 0;
  // Switch the category strip to `filterCategory`, rebuild the film strip, select `film`.
  virtual void selectFilm(const QELFilm& film, std::int32_t filterCategory, bool showFilterName) = 0;
  // The film was not found: keep it and re-render.
  virtual void rerender() = 0;

  // The tool strip and the "any tool applied" indicator.
  virtual void refreshToolStrip() = 0;
};

}  // namespace orvane
