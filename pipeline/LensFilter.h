#pragma once
// The VINTAGE LENS: "TransverseChromaticAberration" smears the picture radially towards
// its edges and separates the colour channels (red least, blue most), leaving the
// centre sharp. Its kernel "motionBlur" averages, per channel, `inputSamples` bilinear
// samples along the line from the pixel towards the centre, starting 1, 1.5 or 2 smear
// lengths inward; the strength grows from 0 at the normalised radius `inputFalloff` to 1
// at the middle of each edge. Outside the picture the samples are transparent black.
#include <memory>
#include <string>

#include "platform/image/Filter.h"

namespace orvane {

class TransverseChromaticAberration final : public img::Filter {
 public:
  static constexpr const char* kName = "TransverseChromaticAberration";
  // How far beyond an output region the kernel may read.
  static constexpr int kMargin = 500;
  TransverseChromaticAberration();

 protected:
  img::Image makeOutputImage() const override;
};

// Makes TransverseChromaticAberration by its name, and nothing for any other name.
class CustomFiltersVendor {
 public:
  static std::shared_ptr<img::Filter> filterWithName(const std::string& name);
  static void registerFilters();
};

}  // namespace orvane
