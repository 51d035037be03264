/*
 * Draws each texture as light marks on a black float canvas and converts it to 8-bit pixels. A
 * recipe supplies the counts and size limits, and makeDustTexture feeds them with a single random
 * stream, so adding, removing or reordering a draw changes the marks that follow. Blobs, rings and
 * specks go to Canvas as brightness functions, hairs and scratches reach it as strokes of short
 * capsules, and sparkles write their pixels directly. Overlaps keep the brighter value instead of
 * adding up, so crossing marks don't build up brightness.
 */
#include "tools/filmgen/DustTextures.h"

#include <algorithm>
#include <cmath>

namespace filmgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// PCG32: small, fast and the same on every platform.
class Random {
 public:
  // Unsigned arithmetic wraps modulo 2^64, which the generator relies on. The first output is
  // discarded so that the seed is mixed once before use.
  explicit Random(std::uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) { next(); }
  std::uint32_t next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::uint32_t xorshifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
    const std::uint32_t rot = std::uint32_t(old >> 59u);
    // The mask turns the left shift into 0 when rot is 0; a shift by 32 would be undefined for a
    // 32-bit value.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  }
  // The result lies in [0, 1): the largest 32-bit output divided by 2^32 stays just below 1.
  double uniform() { return next() / 4294967296.0; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  double normal() {  // Box–Muller
    // The floor keeps the logarithm finite when the draw is exactly 0, and limits the result to
    // about 7.4 in size. Every call uses up two draws.
    const double u = std::max(uniform(), 1e-12), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
  }

 private:
  std::uint64_t state_;
};

class Canvas {
 public:
  // Clears the texture to black at full size. The canvas keeps a reference, so the texture must
  // outlive it.
  explicit Canvas(DustTexture& t) : t_(t) { t_.value.assign(std::size_t(kDustSide) * kDustSide, 0.0f); }

  // Lays `value(x, y)` (pixel-centre coordinates) over the box with max(), 4 x 4 samples.
  template <class Shape>
  void draw(double x0, double y0, double x1, double y1, Shape value) {
    // The box is clipped to the picture, so a mark crossing the border is cut off there, and a box
    // wholly outside gives an empty loop. Hairs may therefore wander off the edge.
    const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    const int ix1 = std::min(kDustSide - 1, int(std::ceil(x1))), iy1 = std::min(kDustSide - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
      for (int x = ix0; x <= ix1; ++x) {
        double sum = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) sum += value(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        // Because max() doesn't depend on order, the sequence of the element groups matters only
        // through the random numbers they consume.
        float& cell = t_.value[std::size_t(y) * kDustSide + x];
        cell = std::max(cell, float(sum / 16));
      }
  }

 private:
  DustTexture& t_;
};

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // Clamping t to 0..1 measures beyond the ends to the end point itself, which gives the capsule
  // its round caps. A segment of zero length counts as the point a.
  const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Antialiased edge: 0.5 on the outline, reaching 1 at edge / 2 inside and 0 at edge / 2 outside.
// With edge 0.7 the ramp runs from -0.35 to 0.35 pixels.
double soft(double inside, double edge) { return std::clamp(inside / edge + 0.5, 0.0, 1.0); }

// A line of capsules through `points` with a width and brightness per point.
void drawStroke(Canvas& canvas, const std::vector<std::array<double, 2>>& p, const std::vector<double>& width,
                const std::vector<double>& brightness) {
  // Needs two points or more to draw anything, with width and brightness as long as p.
  // Neighbouring capsules overlap at their shared point, where max() prevents a bright joint.
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    // The box takes the wider end plus one pixel, enough for the soft edge, which extends 0.35
    // pixels past the outline.
    const double w = std::max(width[i], width[i + 1]) / 2 + 1;
    canvas.draw(std::min(p[i][0], p[i + 1][0]) - w, std::min(p[i][1], p[i + 1][1]) - w,
                std::max(p[i][0], p[i + 1][0]) + w, std::max(p[i][1], p[i + 1][1]) + w, [&](double x, double y) {
                  const double d = distanceToSegment(x, y, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]);
                  // Half of the mean width: ends 2 and 3 pixels wide give 1.25.
                  const double half = (width[i] + width[i + 1]) / 4;
                  return brightness[i] * soft(half - d, 0.7);
                });
  }
}

// 1-D value noise with nodes every `spacing` pixels, smoothly interpolated.
struct ValueNoise {
  std::vector<double> nodes;
  double spacing;
  double at(double s) const {
    const double f = s / spacing;
    // The cap keeps i + 1 inside the nodes, so at least two are needed. With spacing 40, s = 50
    // gives f = 1.25, i = 1, t = 0.25 and a weight of 0.156 towards node 2.
    const std::size_t i = std::min(std::size_t(f), nodes.size() - 2);
    const double t = f - double(i), smooth = t * t * (3 - 2 * t);
    return nodes[i] + (nodes[i + 1] - nodes[i]) * smooth;
  }
};

void drawScratch(Canvas& canvas, Random& random, double cx, double cy, double angle, double length, double width,
                 double brightness, double amplitude, double period, bool breakUp) {
  ValueNoise noise{{}, 40};
  // Enough nodes for the whole length: 400 pixels get 13, while the last sample at s = 400 reads
  // nodes 10 and 11. They are drawn even when breakUp is false, so the flag doesn't shift later
  // random numbers.
  for (int i = 0; i < int(length / 40) + 3; ++i) noise.nodes.push_back(random.uniform());
  const double phase = random.uniform(0, 2 * kPi);
  std::vector<std::array<double, 2>> points;
  std::vector<double> widths, values;
  for (double s = 0; s <= length; s += 2) {
    // Builds the line in its own frame, centred on zero with a sideways sine wave, and the next
    // step rotates it by angle about (cx, cy).
    const double along = s - length / 2, across = amplitude * std::sin(2 * kPi * s / period + phase);
    points.push_back({cx + along * std::cos(angle) - across * std::sin(angle), cy + along * std::sin(angle) + across * std::cos(angle)});
    widths.push_back(width);
    // Noise below 0.1875 leaves a gap and noise above 0.8125 gives full brightness, with a fade
    // between them.
    values.push_back(brightness * (breakUp ? std::clamp(1.6 * noise.at(s) - 0.3, 0.0, 1.0) : 1.0));
  }
  drawStroke(canvas, points, widths, values);
}

}  // namespace

// The rows follow the field order of DustRecipe, so a field inserted there shifts every value
// after it. The first row reads: seed 1101, 150 specks, 800 sparkles, no hairs, scratches or
// bundles, 3 soft blobs, no rings, cluster 0.3, alpha 2.2, rMax 12.
const std::vector<DustRecipe>& dustRecipes() {
  static const std::vector<DustRecipe> recipes = {
      {"Dust&Scratches_1_1.png", 1101, 150, 800, 0, 0, 0, 3, 0, 0.3, 2.2, 12},
      {"Dust&Scratches_1_2.png", 1102, 220, 1200, 1, 0, 0, 4, 0, 0.4, 2.1, 14},
      {"Dust&Scratches_1_3.png", 1103, 300, 1500, 1, 1, 0, 4, 0, 0.5, 2.0, 16},
      {"Dust&Scratches_1_4.png", 1104, 180, 2500, 0, 1, 0, 6, 1, 0.3, 2.3, 10},
      {"Dust&Scratches_1_5.png", 1105, 350, 1000, 2, 0, 0, 3, 0, 0.6, 2.0, 18},
      {"Dust&Scratches_1_6.png", 1106, 250, 1800, 1, 2, 0, 5, 0, 0.4, 2.1, 14},
      {"Dust&Scratches_1_7.png", 1107, 400, 2000, 2, 1, 1, 4, 1, 0.5, 1.9, 20},
      {"Dust&Scratches_1_8.png", 1108, 120, 600, 3, 0, 0, 2, 0, 0.2, 2.2, 12},
      {"Dust&Scratches_2_1.png", 2201, 600, 4000, 2, 3, 1, 6, 1, 0.5, 2.0, 20},
      {"Dust&Scratches_2_2.png", 2202, 800, 5000, 3, 4, 2, 8, 1, 0.5, 1.9, 24},
      {"Dust&Scratches_2_3.png", 2203, 500, 3000, 4, 2, 0, 5, 2, 0.6, 2.0, 22},
      {"Dust&Scratches_2_4.png", 2204, 900, 6000, 1, 6, 2, 8, 0, 0.4, 2.1, 18},
      {"Dust&Scratches_2_5.png", 2205, 700, 3500, 5, 3, 1, 6, 1, 0.7, 1.9, 24},
      {"Dust&Scratches_2_6.png", 2206, 1000, 8000, 2, 5, 3, 10, 2, 0.5, 2.0, 20},
      {"Dust&Scratches_2_7.png", 2207, 450, 2500, 6, 2, 1, 4, 0, 0.5, 2.0, 26},
      {"Dust&Scratches_2_8.png", 2208, 1200, 10000, 3, 8, 2, 12, 2, 0.6, 1.8, 28},
      {"Dust&Scratches_2_9.png", 2209, 600, 4500, 2, 10, 4, 6, 1, 0.4, 2.1, 16},
      {"Dust&Scratches_2_10.png", 2210, 800, 6000, 4, 4, 2, 8, 3, 0.6, 2.0, 22},
      {"Dust&Scratches_2_11.png", 2211, 500, 3000, 3, 3, 1, 14, 1, 0.5, 2.0, 20},
      {"Dust&Scratches_2_12.png", 2212, 1100, 9000, 5, 6, 3, 10, 2, 0.6, 1.9, 30},
  };
  return recipes;
}

DustTexture makeDustTexture(const DustRecipe& recipe) {
  DustTexture texture;
  Canvas canvas(texture);
  Random random(recipe.seed);
  const double side = kDustSide;
  const auto central = [&] { return random.uniform(0.1 * side, 0.9 * side); };
  // fmod keeps the sign of its argument, hence the second pass: -10 becomes 3062. Clustered marks
  // leaving one side re-enter on the other.
  const auto wrap = [&](double v) { return std::fmod(std::fmod(v, side) + side, side); };

  // Thomas cluster process: parents, each with its own spread.
  struct Parent { double x, y, sigma; };
  std::vector<Parent> parents;
  // Rounds up to one parent per 60 specks: 150 specks give 3 parents, and none give none, which
  // place() checks before its modulo.
  for (int i = 0; i < (recipe.specks + 59) / 60; ++i)
    parents.push_back({random.uniform(0, side), random.uniform(0, side), random.uniform(20, 120)});
  // With probability cluster the point scatters around a random parent, otherwise it is uniform
  // over the picture. Specks and sparkles share the same parents, so they gather in the same
  // spots.
  const auto place = [&](double& x, double& y) {
    if (random.uniform() < recipe.cluster && !parents.empty()) {
      const Parent& p = parents[random.next() % parents.size()];
      x = wrap(p.x + p.sigma * random.normal());
      y = wrap(p.y + p.sigma * random.normal());
    } else {
      x = random.uniform(0, side);
      y = random.uniform(0, side);
    }
  };

  // Soft blobs and drying rings first: everything else lies over them.
  for (int i = 0; i < recipe.softBlobs; ++i) {
    const double cx = central(), cy = central(), sigma = random.uniform(8, 40), peak = random.uniform(0.05, 0.18);
    // At three sigma the Gaussian has dropped to about 1 % of its peak, so the end of the box
    // doesn't show as an edge.
    canvas.draw(cx - 3 * sigma, cy - 3 * sigma, cx + 3 * sigma, cy + 3 * sigma, [&](double x, double y) {
      return peak * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma));
    });
  }
  for (int i = 0; i < recipe.rings; ++i) {
    const double cx = central(), cy = central(), radius = random.uniform(30, 120), width = random.uniform(2, 6);
    const double peak = random.uniform(0.04, 0.10), sigma = width / 2, reach = radius + 3 * sigma;
    canvas.draw(cx - reach, cy - reach, cx + reach, cy + reach, [&](double x, double y) {
      // Distance from the circle line, negative inside, so the brightness falls off equally to
      // both sides of the ring.
      const double d = std::hypot(x - cx, y - cy) - radius;
      return peak * std::exp(-d * d / (2 * sigma * sigma));
    });
  }
  // Specks: power-law radii, wobbly outlines, a few out of focus.
  const double rMin = 0.8, a = recipe.alpha;
  for (int i = 0; i < recipe.specks; ++i) {
    double cx, cy;
    place(cx, cy);
    const double u = random.uniform();
    // Inverts the cumulative distribution of a power law cut off at rMin and rMax: u = 0 gives
    // rMin and u near 1 approaches rMax. With alpha 2 and rMax 12, u = 0.5 gives a radius of about
    // 1.13, so half of the specks are smaller than that. An alpha of 0 would divide by zero.
    const double r = std::pow(std::pow(rMin, -a) - u * (std::pow(rMin, -a) - std::pow(recipe.rMax, -a)), -1 / a);
    double wobble[4], phase[4];
    // Each k adds k lobes to the outline, weaker as k grows. Starting at 2 leaves out the term
    // that would mainly shift the speck sideways.
    for (int k = 2; k <= 5; ++k) {
      wobble[k - 2] = random.uniform(0, 0.28 / k);
      phase[k - 2] = random.uniform(0, 2 * kPi);
    }
    const double edge = random.uniform(0.4, 0.9), brightness = random.uniform(0.55, 1.0);
    const bool halo = random.uniform() < 0.1;
    // Drawn even without a halo, so changing the halo probability doesn't disturb the specks that
    // follow.
    const double haloSigma = random.uniform(1.5, 3);
    // The four wobbles together add at most 36 % to the radius, so 1.7 r holds the outline; the
    // rest makes room for the halo and the soft edge.
    const double reach = r * 1.7 + (halo ? 3 * haloSigma : 0) + 2;
    texture.speckCentres.push_back({float(cx), float(cy)});
    canvas.draw(cx - reach, cy - reach, cx + reach, cy + reach, [&](double x, double y) {
      const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy), theta = std::atan2(dy, dx);
      double R = r;
      for (int k = 2; k <= 5; ++k) R += r * wobble[k - 2] * std::cos(k * theta + phase[k - 2]);
      double v = brightness * soft(R - d, edge);
      if (halo) v = std::max(v, 0.35 * brightness * std::exp(-std::pow(std::max(d - R, 0.0), 2) / (2 * haloSigma * haloSigma)));
      return v;
    });
  }
  // Sparkles: single pixels or 2 x 2 dots.
  for (int i = 0; i < recipe.sparkles; ++i) {
    double x, y;
    place(x, y);
    const int size = random.uniform() < 0.5 ? 1 : 2;
    const float v = float(random.uniform(0.25, 0.85));
    for (int dy = 0; dy < size; ++dy)
      for (int dx = 0; dx < size; ++dx) {
        // At the right and bottom borders the second pixel folds back onto the last one instead of
        // running past the array.
        const int px = std::min(kDustSide - 1, int(x) + dx), py = std::min(kDustSide - 1, int(y) + dy);
        float& cell = texture.value[std::size_t(py) * kDustSide + px];
        cell = std::max(cell, v);
      }
  }
  // Hairs: worm-like chains, sometimes with one curl, tapering at both ends.
  for (int i = 0; i < recipe.hairs; ++i) {
    double x = central(), y = central(), heading = random.uniform(0, 2 * kPi);
    const double length = random.uniform(0.08, 0.45) * side, width = random.uniform(1.2, 3.5);
    const double persistence = random.uniform(150, 1200), brightness = random.uniform(0.7, 1.0);
    const bool curl = random.uniform() < 0.2;
    const double curlStart = random.uniform(0.2, 0.7) * length, curlLength = random.uniform(40, 120);
    // One step is two pixels, here and in the heading and position updates below. The shortest
    // hair has over 120 steps, so dividing by steps is fine.
    const int steps = int(length / 2);
    std::vector<std::array<double, 2>> points;
    std::vector<double> widths, values;
    const double variation = random.uniform(0, 2 * kPi);
    for (int s = 0; s <= steps; ++s) {
      points.push_back({x, y});
      const double t = double(s) / steps;
      // The outer fifths narrow as a square root, giving blunt tips: at t = 0.05 the hair already
      // has half its width.
      const double taper = t < 0.2 ? std::sqrt(t / 0.2) : t > 0.8 ? std::sqrt((1 - t) / 0.2) : 1.0;
      widths.push_back(std::max(0.3, width * taper));
      values.push_back(brightness * (1 + 0.15 * std::sin(2 * kPi * t * 2 + variation)));
      // The heading is a random walk whose variance grows by 1 rad² per persistence length, so
      // large values give straighter hairs. At 200 each step turns by about 0.1 rad.
      heading += random.normal() * std::sqrt(2 / persistence);
      // Spreads a 300 degree turn over the curl: with curlLength 60 that is 30 steps of 10
      // degrees.
      if (curl && s * 2 >= curlStart && s * 2 < curlStart + curlLength) heading += (300 * kPi / 180) * 2 / curlLength;
      x += 2 * std::cos(heading);
      y += 2 * std::sin(heading);
    }
    drawStroke(canvas, points, widths, values);
  }
  // Scratches: long, thin, mostly along the film, broken into segments.
  for (int i = 0; i < recipe.scratches; ++i) {
    // Four in five scratches stay within 2 degrees of the x axis; the others take any direction.
    const double angle = random.uniform() < 0.8 ? random.uniform(-2, 2) * kPi / 180 : random.uniform(0, kPi);
    drawScratch(canvas, random, central(), central(), angle, random.uniform(0.3, 1.0) * side, random.uniform(0.7, 2.0),
                random.uniform(0.35, 0.85), random.uniform(0, 3), random.uniform(200, 900), true);
  }
  // Cinch marks: bundles of fine parallel scratches.
  for (int i = 0; i < recipe.bundles; ++i) {
    const double cx = central(), cy = central(), angle = random.uniform(-0.5, 0.5) * kPi / 180;
    const int lines = 3 + int(random.next() % 10);
    const double spacing = random.uniform(3, 12), length = random.uniform(60, 400);
    for (int k = 0; k < lines; ++k) {
      // Shifts the lines at right angles to the bundle. Four lines at spacing 5 lie at -10, -5, 0
      // and 5.
      const double offset = (k - lines / 2.0) * spacing;
      drawScratch(canvas, random, cx - offset * std::sin(angle), cy + offset * std::cos(angle),
                  angle + random.uniform(-0.5, 0.5) * kPi / 180 * 0.2, length, random.uniform(0.6, 1.0),
                  random.uniform(0.2, 0.5), 0, 1000, false);
    }
  }
  return texture;
}

std::vector<std::uint8_t> dustPixels(const DustTexture& texture) {
  std::vector<std::uint8_t> rgba(texture.value.size() * 4);
  for (std::size_t i = 0; i < texture.value.size(); ++i) {
    // Clamped before the cast because the brightness ripple of a hair can pass 1. Rounds to
    // nearest: 0.5 becomes 128.
    const auto v = std::uint8_t(std::floor(std::clamp(texture.value[i], 0.0f, 1.0f) * 255 + 0.5f));
    rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = v;
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

}  // namespace filmgen
