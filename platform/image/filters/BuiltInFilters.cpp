/*
 * Turns a filter name into a newly made filter through a fixed table of maker functions. A name
 * outside the table goes on to makeBlendFilter, whose answer is returned unchanged, null included.
 */
#include "platform/image/filters/BuiltInFilters.h"

#include <map>

namespace img::filters {

std::shared_ptr<Filter> makeBuiltInFilter(std::string_view name) {
  using Maker = std::shared_ptr<Filter> (*)();
  // Built once, on the first call. The keys are views of string literals, which live as long as
  // the program, so nothing is copied.
  static const std::map<std::string_view, Maker> makers = {
      {"CIToneCurve", makeToneCurve},
      {"CIColorControls", makeColorControls},
      {"CIHighlightShadowAdjust", makeHighlightShadowAdjust},
      {"CIGaussianBlur", makeGaussianBlur},
      {"CIUnsharpMask", makeUnsharpMask},
      {"CITemperatureAndTint", makeTemperatureAndTint},
      {"CIVignette", makeVignette},
      {"CIColorCube", makeColorCube},
      {"CIColorMatrix", makeColorMatrix},
      {"CIColorInvert", makeColorInvert},
      {"CISRGBToneCurveToLinear", makeSRGBToneCurveToLinear},
      {"CILinearToSRGBToneCurve", makeLinearToSRGBToneCurve},
      {"CIAffineClamp", makeAffineClamp},
      {"CIAffineTransform", makeAffineTransform},
      {"CICrop", makeCrop},
      {"CILanczosScaleTransform", makeLanczosScaleTransform},
  };
  if (const auto it = makers.find(name); it != makers.end()) return it->second();
  return makeBlendFilter(name);
}

}  // namespace img::filters
