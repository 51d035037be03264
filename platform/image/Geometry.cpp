/*
 * Rectangle and affine arithmetic for the image engine. Infinite and empty rectangles are dealt
 * with before any corner is computed, since their numbers would overflow or distort the result.
 * Rect works in doubles and IRect in whole pixels; integralRect is the step from the first to the
 * second, and it bounds the result so that later integer arithmetic has room.
 */
#include "platform/image/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace img {
namespace {
// The platform's infinite rectangle: the largest double as its size, centred on 0.
constexpr double kInfiniteSize = std::numeric_limits<double>::max();
// Half the largest double, so that maxX() and maxY() of the infinite rectangle stay finite.
constexpr double kInfiniteOrigin = -kInfiniteSize / 2;
// Sides reach at most 2^31, so even the area of the largest region, 2^62, fits in 64 bits.
constexpr std::int64_t kGridLimit = std::int64_t(1) << 30;
}  // namespace

Rect Rect::infinite() { return {kInfiniteOrigin, kInfiniteOrigin, kInfiniteSize, kInfiniteSize}; }

// A threshold, not equality, so a size that arithmetic has changed a little still counts. One huge
// side is enough to make the whole rectangle infinite.
bool Rect::isInfinite() const { return width >= 1e300 || height >= 1e300; }

Rect Rect::intersection(const Rect& o) const {
  if (isInfinite()) return o;
  if (o.isInfinite()) return *this;
  const double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
  // Rectangles that only touch share nothing: 0 to 10 and 10 to 20 give x0 = x1 = 10, hence the
  // null rectangle.
  if (x1 <= x0 || y1 <= y0) return null();
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& o) const {
  if (isInfinite() || o.isInfinite()) return infinite();
  // An empty rectangle adds nothing; its origin would otherwise stretch the box.
  if (isEmpty()) return o;
  if (o.isEmpty()) return *this;
  const double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isInfinite()) return *this;
  Rect r{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
  return r.isEmpty() ? null() : r;
}

// An empty rectangle gets no special treatment here and is judged by its position, whereas
// IRect::contains accepts an empty one anywhere.
bool Rect::contains(const Rect& o) const {
  if (isInfinite()) return true;
  if (o.isInfinite()) return false;
  return o.x >= x && o.y >= y && o.maxX() <= maxX() && o.maxY() <= maxY();
}

IRect IRect::intersection(const IRect& o) const {
  const std::int64_t x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const std::int64_t x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

IRect IRect::unionWith(const IRect& o) const {
  if (isEmpty()) return o;
  if (o.isEmpty()) return *this;
  const std::int64_t x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
}

bool IRect::contains(const IRect& o) const {
  return o.isEmpty() || (o.x >= x && o.y >= y && o.maxX() <= maxX() && o.maxY() <= maxY());
}

IRect integralRect(const Rect& r) {
  if (r.isEmpty()) return {};
  const auto clampGrid = [](double v) {
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined.
    return static_cast<std::int64_t>(std::clamp(v, double(-kGridLimit), double(kGridLimit)));
  };
  if (r.isInfinite()) return {-kGridLimit, -kGridLimit, 2 * kGridLimit, 2 * kGridLimit};
  // A tolerance keeps 10.0000000001 from growing a whole pixel after transforms.
  const double eps = 1e-7;
  // From 2.3 to 7.2 becomes 2 to 8. The tolerance also drops slivers: from 3 to 3.00000001 both
  // edges come out as 3, and the result is empty.
  const std::int64_t x0 = clampGrid(std::floor(r.x + eps)), y0 = clampGrid(std::floor(r.y + eps));
  const std::int64_t x1 = clampGrid(std::ceil(r.maxX() - eps)), y1 = clampGrid(std::ceil(r.maxY() - eps));
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::rotation(double radians) {
  double c = std::cos(radians), s = std::sin(radians);
  // Quarter turns are exact, so rotated pixels land exactly on pixels.
  const auto snap = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : std::fabs(std::fabs(v) - 1) < 1e-12 ? std::copysign(1.0, v) : v; };
  c = snap(c);
  s = snap(s);
  // A quarter turn gives {0, 1, -1, 0}, which takes (1, 0) to (0, 1): positive angles turn
  // counter-clockwise with y upwards.
  return {c, s, -s, c, 0, 0};
}

bool AffineTransform::isInvertible() const {
  const double det = determinant();
  return std::isfinite(det) && std::fabs(det) > 1e-300;
}

AffineTransform AffineTransform::inverted() const {
  const double det = determinant();
  // Without an inverse the transform comes back unchanged, so callers that need a true inverse
  // must ask isInvertible() first.
  if (!isInvertible()) return *this;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The offset is undone in the inverse's own scale: {2, 0, 0, 4, 6, 8} has determinant 8 and
  // inverts to scales 0.5 and 0.25 with offsets -3 and -2.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Order matters: scaling by 2 and then moving by 3 gives tx = 3, while moving first gives tx = 6.
AffineTransform AffineTransform::then(const AffineTransform& n) const {
  return {a * n.a + b * n.c,           a * n.b + b * n.d,           c * n.a + d * n.c,
          c * n.b + d * n.d,           tx * n.a + ty * n.c + n.tx,  tx * n.b + ty * n.d + n.ty};
}

Rect AffineTransform::apply(const Rect& r) const {
  if (r.isInfinite()) return r;
  if (r.isEmpty()) return Rect::null();
  const Point corners[] = {apply(Point{r.x, r.y}), apply(Point{r.maxX(), r.y}), apply(Point{r.x, r.maxY()}),
                           apply(Point{r.maxX(), r.maxY()})};
  // Minimum and maximum over all four corners, since a turn or mirror swaps them: scale(-1, 1)
  // takes x from 2 to 5 into -5 to -2, and the width stays positive.
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace img
