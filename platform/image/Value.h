#pragma once
// The values a filter input can hold.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

namespace img {

// A vector of 2 to 4 numbers: a point (x, y), a temperature and tint, a colour row.
class Vector {
 public:
  Vector() = default;
  Vector(std::initializer_list<double> values) : values_(values) {}
  explicit Vector(std::vector<double> values) : values_(std::move(values)) {}
  std::size_t size() const { return values_.size(); }
  double operator[](std::size_t i) const { return i < values_.size() ? values_[i] : 0.0; }
  double x() const { return (*this)[0]; }
  double y() const { return (*this)[1]; }
  double z() const { return (*this)[2]; }
  double w() const { return (*this)[3]; }
  bool operator==(const Vector&) const = default;

 private:
  std::vector<double> values_;
};

using Data = std::shared_ptr<const std::vector<std::uint8_t>>;

enum class InputType { Number, Vector2, Vector4, Image, Data, Rectangle, Transform };

using Value = std::variant<std::monostate, double, Vector, Image, Data, Rect, AffineTransform>;

// A misuse of a filter: an unknown input, a value of the wrong type.
struct FilterError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

const char* typeName(InputType type);

}  // namespace img
