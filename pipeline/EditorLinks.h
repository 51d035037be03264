#pragma once
// What the pipeline reads from editor objects that are built elsewhere: the film strip
// (its chosen look-up name and the film catalogue it shows) and the crop tool (whether
// the picture was cropped or rotated, and the cropped picture). The editor implements
// them; until the crop tool exists, NoCrop reports that nothing was cropped.
#include <string>

#include "catalog/QELFilm.h"
#include "platform/image/Bitmap.h"
#include "platform/image/Geometry.h"

namespace orvane {

class FilmStripLink {
 public:
  virtual ~FilmStripLink() = default;
  virtual std::string lookupName() const = 0;
  virtual const QELFilmCategoryContainer& qelFilmCategoryContainer() const = 0;
};

// The crop tool's geometry in full-resolution pixels: the rotation (radians), the
// enlargement that hides the rotated corners, and the crop rectangle.
class CropToolLink {
 public:
  virtual ~CropToolLink() = default;
  virtual bool wasImageCroppedOrRotated() const = 0;
  virtual img::Bitmap cropImage(const img::Bitmap& image) const = 0;
  virtual float angleProperty() const { return 0; }
  virtual float angleScaleProperty() const { return 1; }
  virtual img::Point drawAtPointProperty() const { return {0, 0}; }
  virtual img::Size rectSizeProperty() const { return {0, 0}; }
};

class NoCrop final : public CropToolLink {
 public:
  bool wasImageCroppedOrRotated() const override { return false; }
  img::Bitmap cropImage(const img::Bitmap& image) const override { return image; }
};

}  // namespace orvane
