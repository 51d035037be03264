#pragma once
// What the pipeline reads from editor objects that are built elsewhere: the film strip
// (its chosen look-up name and the film catalogue it shows) and the crop tool (the crop
// and rotation of its last "use"). The editor implements them.
#include <string>

#include "catalog/QELFilm.h"
#include "pipeline/CropGeometry.h"

namespace orvane {

class FilmStripLink {
 public:
  virtual ~FilmStripLink() = default;
  virtual std::string lookupName() const = 0;
  virtual const QELFilmCategoryContainer& qelFilmCategoryContainer() const = 0;
};

// The crop tool: the geometry of its last "use", read by renders on any thread.
class CropToolLink {
 public:
  virtual ~CropToolLink() = default;
  virtual CropGeometry cropGeometry() const = 0;
};

// A geometry given once: the command line's --crop, and tests.
class StoredCrop final : public CropToolLink {
 public:
  explicit StoredCrop(CropGeometry geometry = {}) : geometry_(geometry) {}
  CropGeometry cropGeometry() const override { return geometry_; }

 private:
  CropGeometry geometry_;
};

}  // namespace orvane
