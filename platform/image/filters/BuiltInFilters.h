#pragma once
#include <memory>
#include <string_view>

#include "platform/image/Filter.h"

namespace img::filters {

// The platform's built-in filters by name; nullptr for other names.
std::shared_ptr<Filter> makeBuiltInFilter(std::string_view name);

// Each built-in filter, made by the file that holds its meaning.
std::shared_ptr<Filter> makeToneCurve();
// A CIToneCurve whose points lie on the diagonal and which does not extrapolate: it only
// holds colour within [0, 1].
bool isIdentityToneCurve(const Filter& curve);
// `in` through CISRGBToneCurveToLinear, the CIToneCurve `curve` and CILinearToSRGBToneCurve,
// in one pass, or folded into the table when `in` is a colour cube's output; an empty image
// when the curve extrapolates (then the three must run apart).
Image toneCurveInLinearLight(const Filter& curve, const Image& in);
std::shared_ptr<Filter> makeColorControls();
std::shared_ptr<Filter> makeHighlightShadowAdjust();
std::shared_ptr<Filter> makeGaussianBlur();
std::shared_ptr<Filter> makeUnsharpMask();
std::shared_ptr<Filter> makeTemperatureAndTint();
std::shared_ptr<Filter> makeVignette();
std::shared_ptr<Filter> makeColorCube();
std::shared_ptr<Filter> makeColorMatrix();
std::shared_ptr<Filter> makeBlendFilter(std::string_view name);  // the five blend and compositing filters
std::shared_ptr<Filter> makeColorInvert();
std::shared_ptr<Filter> makeSRGBToneCurveToLinear();
std::shared_ptr<Filter> makeLinearToSRGBToneCurve();
std::shared_ptr<Filter> makeAffineClamp();
std::shared_ptr<Filter> makeAffineTransform();
std::shared_ptr<Filter> makeCrop();
std::shared_ptr<Filter> makeLanczosScaleTransform();

}  // namespace img::filters
