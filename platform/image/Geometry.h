#pragma once
// Rectangles and affine transforms in the engine's coordinate system: origin at the
// bottom left, y growing upwards, double precision. A rectangle may be infinite (the
// extent of clamped images); test for it with isInfinite(), never by comparing numbers.
#include <cstdint>

namespace img {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;

  static Rect infinite();
  static Rect null() { return {}; }

  bool isInfinite() const;
  bool isEmpty() const { return !(width > 0) || !(height > 0); }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  Size size() const { return {width, height}; }

  Rect intersection(const Rect& other) const;
  Rect unionWith(const Rect& other) const;
  Rect insetBy(double dx, double dy) const;  // negative values grow the rectangle
  Rect offsetBy(double dx, double dy) const { return isInfinite() ? *this : Rect{x + dx, y + dy, width, height}; }
  bool contains(const Rect& other) const;
  bool operator==(const Rect&) const = default;
};

// A rectangle on the pixel grid. Buffers and render regions use it.
struct IRect {
  std::int64_t x = 0, y = 0, width = 0, height = 0;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  std::int64_t maxX() const { return x + width; }
  std::int64_t maxY() const { return y + height; }
  std::int64_t area() const { return isEmpty() ? 0 : width * height; }
  IRect intersection(const IRect& other) const;
  IRect unionWith(const IRect& other) const;
  IRect outset(std::int64_t dx, std::int64_t dy) const { return {x - dx, y - dy, width + 2 * dx, height + 2 * dy}; }
  bool contains(const IRect& other) const;
  Rect toRect() const { return {double(x), double(y), double(width), double(height)}; }
  bool operator==(const IRect&) const = default;
};

// The smallest pixel-aligned rectangle that holds `r`; infinite rectangles become a
// very large but finite region (±2^30), which callers intersect with what they render.
IRect integralRect(const Rect& r);

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians);

  bool isIdentity() const { return *this == AffineTransform{}; }
  bool isInvertible() const;
  double determinant() const { return a * d - b * c; }
  AffineTransform inverted() const;
  // This transform followed by `next`.
  AffineTransform then(const AffineTransform& next) const;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The bounding box of the transformed rectangle.
  Rect apply(const Rect& r) const;
  bool operator==(const AffineTransform&) const = default;
};

}  // namespace img
