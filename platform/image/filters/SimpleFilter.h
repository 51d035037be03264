#pragma once
// A built-in filter whose output is one function of its inputs. Keeps each filter's file
// to its meaning: the inputs it declares and the image it builds.
#include <functional>

#include "platform/image/Filter.h"

namespace img::filters {

class SimpleFilter : public Filter {
 public:
  using Build = std::function<Image(const SimpleFilter&)>;
  SimpleFilter(std::string name, std::vector<InputSpec> specs, Build build)
      : Filter(std::move(name), std::move(specs)), build_(std::move(build)) {}

  using Filter::data;
  using Filter::failure;
  using Filter::image;
  using Filter::number;
  using Filter::rectangle;
  using Filter::transform;
  using Filter::vector;

 protected:
  Image makeOutputImage() const override { return build_(*this); }

 private:
  Build build_;
};

inline InputSpec imageInput(std::string key = "inputImage") { return {std::move(key), InputType::Image, {}, ""}; }
inline InputSpec numberInput(std::string key, double value) { return {std::move(key), InputType::Number, value, ""}; }
inline InputSpec vector2Input(std::string key, double x, double y) {
  return {std::move(key), InputType::Vector2, Vector{x, y}, ""};
}
inline InputSpec vector4Input(std::string key, double x, double y, double z, double w) {
  return {std::move(key), InputType::Vector4, Vector{x, y, z, w}, ""};
}

}  // namespace img::filters
