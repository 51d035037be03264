/*
 * Brings decoded pixels into sRGB in place and supplies the sRGB profile for written files. The
 * source space comes from the embedded ICC profile, or from the nclx primaries when no profile
 * opens; CMYK without a fitting profile goes through a plain formula instead. alreadySrgb answers
 * from the header alone, so that a caller can hand out rows before they are all decoded.
 */
#include "platform/image/io/ColorManagement.h"

#include <lcms2.h>

#include <memory>

namespace img::codecs {
namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// Gives an empty handle for missing or unreadable data, which callers test before use.
Profile openProfile(const std::vector<std::uint8_t>& icc) {
  return Profile(icc.empty() ? nullptr : cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())), cmsCloseProfile);
}

// Display P3: the P3 primaries with a D65 white and the sRGB curve (phones' HEIC nclx 12).
Profile displayP3() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  // lcms2's type 4 curve takes g, a, b, c, d: (a·x + b)^g from d upwards, and c·x below it.
  const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  Profile p(cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);
  // One curve serves all three channels, so it is freed once.
  cmsFreeToneCurve(curve);
  return p;
}

// Matches any description containing the text, such as "sRGB IEC61966-2.1"; such a profile is
// taken as sRGB without looking at its contents.
bool isSrgb(const std::string& description) { return description.find("sRGB") != std::string::npos; }

// Without a profile CMYK is turned into RGB by the usual naive formula.
void naiveCmykToRgb(RawPicture& p) {
  for (std::size_t i = 0; i < p.pixels.size(); i += 4) {
    int c = p.pixels[i], m = p.pixels[i + 1], y = p.pixels[i + 2], k = p.pixels[i + 3];
    // Adobe's inverted files already store 255 - ink. With 55 of cyan and 55 of black, both become
    // 200, and red is 200 · 200 / 255 = 156.
    if (!p.adobeInverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Now c, m, y, k hold 255 - ink.
    p.pixels[i] = std::uint8_t(c * k / 255);
    p.pixels[i + 1] = std::uint8_t(m * k / 255);
    p.pixels[i + 2] = std::uint8_t(y * k / 255);
    // The fourth byte held black and is alpha from here on.
    p.pixels[i + 3] = 255;
  }
}

}  // namespace

std::string profileDescription(const std::vector<std::uint8_t>& icc) {
  const Profile p = openProfile(icc);
  if (!p) return "";
  // Zeroed, so a profile without a readable description gives "".
  char text[256] = {};
  cmsGetProfileInfoASCII(p.get(), cmsInfoDescription, "en", "US", text, sizeof text);
  return text;
}

// DecodingImage hands out rows unconverted when this is true, so a change to the conditions in
// convertToSrgb has to be carried over here.
bool alreadySrgb(const RawPicture& picture) {
  if (picture.cmyk || (picture.iccProfile.empty() && picture.nclxPrimaries == 12)) return false;
  const Profile source = openProfile(picture.iccProfile);
  return !source || isSrgb(profileDescription(picture.iccProfile)) || cmsGetColorSpace(source.get()) != cmsSigRgbData;
}

std::string convertToSrgb(RawPicture& picture) {
  Profile source = openProfile(picture.iccProfile);
  std::string name = source ? profileDescription(picture.iccProfile) : "";
  if (!source && picture.nclxPrimaries == 12) {
    source = displayP3();
    name = "Display P3";
  }
  if (picture.cmyk) {
    // CMYK cannot be left as it is the way RGB can: the pixels must become RGBA even without a
    // usable profile.
    if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData) {
      naiveCmykToRgb(picture);
      return name;
    }
  } else if (!source || isSrgb(name) || cmsGetColorSpace(source.get()) != cmsSigRgbData) {
    return name;  // already sRGB, or a profile that does not describe RGB pixels
  }
  Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
  const bool deep = picture.bits == 16;
  cmsUInt32Number in = picture.cmyk ? (picture.adobeInverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8)
                                    : (deep ? TYPE_RGBA_16 : TYPE_RGBA_8);
  const cmsUInt32Number out = deep ? TYPE_RGBA_16 : TYPE_RGBA_8;
  cmsHTRANSFORM transform = cmsCreateTransform(source.get(), in, srgb.get(), out, INTENT_PERCEPTUAL,
                                               picture.cmyk ? 0 : cmsFLAGS_COPY_ALPHA);
  if (!transform) return name;
  const std::size_t pixels = std::size_t(picture.width) * picture.height;
  // Source and destination are the same memory, which works because input and output pixels have
  // the same size: 4 bytes, or 8 for deep pictures.
  cmsDoTransform(transform, picture.pixels.data(), picture.pixels.data(), cmsUInt32Number(pixels));
  cmsDeleteTransform(transform);
  // The transform writes only the three colours, so the fourth byte still holds black and must be
  // made opaque.
  if (picture.cmyk)
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
  return name;
}

std::vector<std::uint8_t> srgbProfile() {
  Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size; the second writes the bytes.
  cmsSaveProfileToMem(srgb.get(), nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(srgb.get(), bytes.data(), &size);
  return bytes;
}

}  // namespace img::codecs
