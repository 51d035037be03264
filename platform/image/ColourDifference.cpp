/*
 * Measures how far a picture is from a reference: mean levels, shares of clipped pixels, and the
 * median and 95th percentile of the colour difference. comparePictures first has matched bring the
 * picture to the reference's size, then walks both in step and passes each pair of pixels through
 * labOfSrgb and ciede2000. Levels and clipping are summed on the way, while the differences are
 * kept in a list because the quantiles need them all.
 */
#include "platform/image/ColourDifference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/Context.h"
#include "platform/image/Filter.h"

namespace img {
namespace {

double linearOf(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// The two pieces meet at the threshold, where both give 6/29, so the curve has no jump.
double labCurve(double t) {
  constexpr double e = 216.0 / 24389, k = 24389.0 / 27;
  return t > e ? std::cbrt(t) : (k * t + 16) / 116;
}

double degrees(double radians) { return radians * 180 / M_PI; }
double radians(double degrees) { return degrees * M_PI / 180; }

// The picture cut to the reference's aspect about its centre and scaled to its size.
Bitmap matched(const Bitmap& picture, int width, int height) {
  if (picture.width() == width && picture.height() == height) return picture;
  const double aspect = double(width) / height;
  double w = picture.width(), h = picture.height();
  // The longer side is trimmed: 400x200 against a 100x100 reference keeps a 200x200 square
  // starting at x = 100.
  if (w / h > aspect) w = h * aspect;
  else h = w / aspect;
  const Rect cut{std::floor((picture.width() - w) / 2), std::floor((picture.height() - h) / 2), w, h};
  const auto scale = Filter::make("CILanczosScaleTransform");
  // The cut is moved back to the origin because the render below reads from (0, 0).
  scale->setValue("inputImage", Image::fromBitmap(picture).cropped(cut).transformed(AffineTransform::translation(-cut.x, -cut.y)));
  scale->setValue("inputScale", height / h);
  // The cut already has the reference's aspect, so this comes to 1 apart from rounding.
  scale->setValue("inputAspectRatio", (width / w) / (height / h));
  const Image out = scale->outputImage();
  const auto bitmap = Context().render(out, {0, 0, double(width), double(height)}, PixelFormat::RGBA8);
  return bitmap ? *bitmap : Bitmap();
}

}  // namespace

// Each divisor is the sum of its matrix row, so white comes out at L = 100 with a and b
// practically 0.
Lab labOfSrgb(double r, double g, double b) {
  r = linearOf(r), g = linearOf(g), b = linearOf(b);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = labCurve(x), fy = labCurve(y), fz = labCurve(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Sharma, Wu and Dalal's formulation.
double ciede2000(const Lab& p, const Lab& q) {
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
  const double cMean7 = std::pow((c1 + c2) / 2, 7);
  // Falls from 0.5 for greys towards 0 for strong colours, so a is stretched by up to half near
  // the neutral axis.
  const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  const double dL = q.L - p.L, dC = c2p - c1p;
  double dh = 0;
  // A grey has no hue, so with one in the pair the hue difference stays 0.
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    // Takes the short way round the circle: from 350 to 10 degrees is -340, which becomes 20.
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));
  const double lMean = (p.L + q.L) / 2, cMean = (c1p + c2p) / 2;
  // With a grey in the pair the sum is left as it is: the grey's hue is 0, so it equals the other
  // colour's hue.
  double hMean = h1 + h2;
  if (c1p * c2p != 0) {
    // Hues more than 180 apart are averaged across 0: 350 and 10 give 0, not 180.
    if (std::fabs(h1 - h2) <= 180) hMean /= 2;
    else hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) + 0.24 * std::cos(radians(2 * hMean)) +
                   0.32 * std::cos(radians(3 * hMean + 6)) - 0.20 * std::cos(radians(4 * hMean - 63));
  // Peaks at 30 for a mean hue of 275 and fades on both sides, so the chroma and hue cross term rT
  // matters mainly around there.
  const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
  const double cMeanP7 = std::pow(cMean, 7);
  const double rC = 2 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7)));
  const double l50 = (lMean - 50) * (lMean - 50);
  const double sL = 1 + 0.015 * l50 / std::sqrt(20 + l50);
  const double sC = 1 + 0.045 * cMean, sH = 1 + 0.015 * cMean * t;
  const double rT = -std::sin(radians(2 * dTheta)) * rC;
  const double l = dL / sL, c = dC / sC, h = dH / sH;
  return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

// Both bitmaps are read as RGBA8, and alpha is ignored.
PictureDifference comparePictures(const Bitmap& picture, const Bitmap& reference) {
  PictureDifference d;
  const Bitmap ours = matched(picture, reference.width(), reference.height());
  // Also covers a failed render in matched, and keeps n above zero for the divisions below.
  if (ours.empty() || reference.empty()) return d;
  std::vector<float> differences;
  differences.reserve(std::size_t(reference.width()) * std::size_t(reference.height()));
  double sum = 0, referenceSum = 0;
  std::size_t clipped = 0, referenceClipped = 0;
  for (int y = 0; y < reference.height(); ++y) {
    const std::uint8_t* p = ours.row(y);
    const std::uint8_t* q = reference.row(y);
    for (int x = 0; x < reference.width(); ++x, p += 4, q += 4) {
      sum += p[0] + p[1] + p[2];
      referenceSum += q[0] + q[1] + q[2];
      // A pixel counts once, however many of its channels are at 255.
      clipped += p[0] == 255 || p[1] == 255 || p[2] == 255;
      referenceClipped += q[0] == 255 || q[1] == 255 || q[2] == 255;
      differences.push_back(float(ciede2000(labOfSrgb(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0),
                                            labOfSrgb(q[0] / 255.0, q[1] / 255.0, q[2] / 255.0))));
    }
  }
  const double n = double(differences.size());
  d.meanLevel = sum / (3 * 255 * n);
  d.referenceMeanLevel = referenceSum / (3 * 255 * n);
  d.clippedShare = clipped / n;
  d.referenceClippedShare = referenceClipped / n;
  auto quantile = [&](double share) {
    // The index is cut to a whole number: for 5 values the median takes index 2 and the 95th
    // percentile 3.8, so 3. nth_element reorders the list, which is harmless as pixel positions no
    // longer matter.
    const auto at = differences.begin() + std::ptrdiff_t(share * (n - 1));
    std::nth_element(differences.begin(), at, differences.end());
    return double(*at);
  };
  d.medianDeltaE = quantile(0.5);
  d.p95DeltaE = quantile(0.95);
  return d;
}

}  // namespace img
