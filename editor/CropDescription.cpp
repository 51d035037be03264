/*
 * Converts a crop geometry to key=value text and back. parseCrop collects the pairs in a map and
 * checks them, then takes one of two paths: a ratio or angle alone goes to frameCrop, which drives
 * a fresh QELCropRotate panel, while a full rectangle fills the geometry directly and must pass
 * onThePhoto. A refusal leaves its reason in the error text and returns no geometry.
 */
#include "editor/CropDescription.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "editor/CropRotate.h"

namespace orvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Without a precision, to_chars writes the shortest text that reads back to the same T. A float
// must therefore arrive as a float: 0.1f gives "0.1", but widened to double it would give a long
// tail of digits.
template <class T>
std::string shortest(T value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

float radiansOf(double degrees) { return float(degrees * kPi / 180); }

// The fewest digits of the angle in degrees that read back to the same float radians.
std::string degreesOf(float radians) {
  const double degrees = double(radians) * 180 / kPi;
  char text[64];
  // For 2.5 degrees one digit gives 2 or 3, which miss the float, and two digits give "2.5", which
  // hits it. The test uses the same radiansOf as parseCrop, so the text reads back exactly there.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, degrees);
    if (radiansOf(std::strtod(text, nullptr)) == radians) break;
  }
  return text;
}

// The result is false in both cases, so a caller can report and return in one statement; a null
// error drops the message.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool number(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The end check refuses trailing text such as "12px", and isfinite refuses "inf" and "nan",
  // which from_chars accepts.
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Every corner of the crop, taken back into the photo, lies on it (within a pixel of
// rounding).
bool onThePhoto(const CropGeometry& crop, img::Size photo) {
  const img::AffineTransform back = cropTransform(crop).inverted();
  const double w = crop.rectSizeProperty.width, h = crop.rectSizeProperty.height;
  // Four corners are enough: an affine map turns the crop into a parallelogram, and a rectangle
  // holding its corners holds all of it.
  for (const img::Point corner : {img::Point{0, 0}, img::Point{w, 0}, img::Point{0, h}, img::Point{w, h}}) {
    const img::Point p = back.apply(corner);
    if (p.x < -1 || p.y < -1 || p.x > photo.width + 1 || p.y > photo.height + 1) return false;
  }
  return true;
}

}  // namespace

std::string describeCrop(const CropGeometry& crop) {
  std::ostringstream text;
  // A ratio that is neither a strip position nor the photo's proportions is left out of the text.
  if (crop.ratio >= 0 && crop.ratio < int(kCropRatios.size()))
    text << "ratio=" << cropRatioLabel(kCropRatios[std::size_t(crop.ratio)]) << ",";
  else if (crop.ratio == CropGeometry::kPhotoProportions)
    text << "ratio=photo,";
  text << "angle=" << degreesOf(crop.angleProperty) << ",scale=" << shortest(crop.angleScaleProperty)
       << ",x=" << shortest(crop.drawAtPointProperty.x) << ",y=" << shortest(crop.drawAtPointProperty.y)
       << ",width=" << shortest(crop.rectSizeProperty.width) << ",height=" << shortest(crop.rectSizeProperty.height);
  return text.str();
}

CropGeometry frameCrop(img::Size photo, std::optional<int> ratio, double angleDegrees) {
  // A panel the photo's size: the framing comes out in the photo's pixels.
  QELCropRotate panel;
  panel.PresentCropRotateView(photo, photo, RotationWheel::kContentWidth);
  // selectRatio toggles, but nothing is selected on a fresh panel, so this call always selects.
  if (ratio) panel.selectRatio(*ratio);
  if (angleDegrees != 0) {
    // The instrument has to change first: under the crop instrument wheelScrolled moves the wheel
    // without framing anything.
    panel.instrumentChanged(kRotateInstrument);
    panel.wheelScrolled(panel.wheel().offsetForAngle(angleDegrees));
  }
  // With neither a ratio nor an angle no grid appears, and the result is a default geometry.
  if (!panel.cropGridVisible()) return {};
  CropGeometry crop = panel.currentCrop();
  crop.angleProperty = radiansOf(angleDegrees);  // the angle asked for, not the wheel's reading of it
  return crop;
}

std::optional<CropGeometry> parseCrop(const std::string& text, img::Size photo, std::string* error) {
  std::map<std::string, std::string> values;
  std::stringstream pairs(text);
  // A trailing comma is accepted, because getline yields no empty last pair; a doubled comma
  // yields an empty pair, which is refused below.
  for (std::string pair; std::getline(pairs, pair, ',');) {
    const auto equals = pair.find('=');
    const std::string key = pair.substr(0, equals);
    if (equals == std::string::npos || equals + 1 == pair.size())
      return fail(error, "--crop takes KEY=VALUE pairs separated by commas, not \"" + pair + "\""), std::nullopt;
    static const char* kKeys[] = {"ratio", "angle", "scale", "x", "y", "width", "height"};
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
      return fail(error, "--crop knows ratio, angle, scale, x, y, width and height, not \"" + key + "\""), std::nullopt;
    // emplace keeps the first value and reports a key already present, which is how a repeated key
    // is caught.
    if (!values.emplace(key, pair.substr(equals + 1)).second)
      return fail(error, "--crop gives " + key + " twice"), std::nullopt;
  }
  if (values.empty()) return fail(error, "--crop needs at least a ratio or an angle"), std::nullopt;

  CropGeometry crop;
  std::optional<int> ratio;
  if (const auto it = values.find("ratio"); it != values.end()) {
    // "photo" leaves the local ratio empty, which frameCrop takes as the photo's own proportions.
    if (it->second == "photo") {
      crop.ratio = CropGeometry::kPhotoProportions;
    } else if ((ratio = cropRatioNamed(it->second))) {
      crop.ratio = *ratio;
    } else {
      return fail(error, "--crop ratio is one of 16:9, 4:3, 5:4, 1:1, 4:5, 3:4, 9:16 or photo, not \"" + it->second +
                             "\""),
             std::nullopt;
    }
  }
  const auto read = [&](const char* key, double& value) {
    const auto it = values.find(key);
    // An absent key keeps the default the caller put in value.
    if (it == values.end()) return true;
    if (number(it->second, value)) return true;
    return fail(error, std::string("--crop ") + key + " takes a number, not \"" + it->second + "\"");
  };
  double angle = 0, scale = 1, x = 0, y = 0, width = 0, height = 0;
  if (!read("angle", angle) || !read("scale", scale) || !read("x", x) || !read("y", y) || !read("width", width) ||
      !read("height", height))
    return std::nullopt;
  if (angle < -45 || angle > 45) return fail(error, "--crop angle lies between -45 and 45 degrees"), std::nullopt;

  const int rectangleKeys = int(values.count("x") + values.count("y") + values.count("width") + values.count("height"));
  if (rectangleKeys == 0) {
    // Framing works out its own enlargement, so a scale without a rectangle has nothing to apply
    // to.
    if (values.count("scale")) return fail(error, "--crop scale goes with x, y, width and height"), std::nullopt;
    return frameCrop(photo, ratio, angle);
  }
  if (rectangleKeys != 4) return fail(error, "--crop gives a rectangle as x, y, width and height together"), std::nullopt;
  if (!(scale > 0)) return fail(error, "--crop scale is above 0"), std::nullopt;
  if (!(width >= 1) || !(height >= 1) || std::trunc(width) != width || std::trunc(height) != height)
    return fail(error, "--crop width and height are whole pixels, at least 1"), std::nullopt;

  crop.wasImageCroppedOrRotated = true;
  crop.angleProperty = radiansOf(angle);
  crop.angleScaleProperty = float(scale);
  crop.drawAtPointProperty = {x, y};
  crop.rectSizeProperty = {width, height};
  // The frame's centre and unturned corner, for completeness: the picture follows from
  // the values above.
  const double t = crop.angleProperty, s = crop.angleScaleProperty;
  // The height gets back the one pixel that cropGeometryFor takes off, and both sides are divided
  // by the scale because the stored size is that of the enlarged picture.
  const double hw = width / s / 2, hh = (height + 1) / s / 2;
  // This reverses the corner's turn in cropGeometryFor: the centre is the turned corner plus the
  // half sides turned by the same angle.
  crop.centrePointProperty = {x + hw * std::cos(t) - hh * std::sin(t), y + hw * std::sin(t) + hh * std::cos(t)};
  crop.xydProperty = {crop.centrePointProperty.x - hw, crop.centrePointProperty.y - hh};
  if (!onThePhoto(crop, photo)) {
    std::ostringstream why;
    why << "--crop reaches outside the photo (" << photo.width << " x " << photo.height << " pixels)";
    return fail(error, why.str()), std::nullopt;
  }
  return crop;
}

}  // namespace orvane
