#pragma once
// Filters made by name, with named, typed inputs that keep their values between uses.
// Each filter's meaning (parameters, defaults, alpha handling, extents) follows the
// engine's filter notes; outputImage() builds a lazy image, nothing is computed here.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/Value.h"

namespace img {

struct InputSpec {
  std::string key;
  InputType type;
  Value defaultValue;  // std::monostate: no default (images)
  std::string displayName;
};

struct FilterAttributes {
  std::string displayName;
  std::vector<std::string> categories;  // such as "Custom Filters"
  std::map<std::string, std::string> parameterDisplayNames;
};

class Filter {
 public:
  virtual ~Filter() = default;

  // A new filter of that name (built in or registered), or nullptr for an unknown name.
  static std::shared_ptr<Filter> make(std::string_view name);

  const std::string& name() const { return name_; }
  const std::vector<InputSpec>& inputSpecs() const { return specs_; }
  std::vector<std::string> inputKeys() const;
  const FilterAttributes& attributes() const { return attributes_; }

  // Throws FilterError for an unknown key or a value of the wrong type. An empty value
  // (std::monostate) resets the input to its default.
  void setValue(std::string_view key, Value value);
  const Value& value(std::string_view key) const;
  void setDefaults();

  // The filtered image; the null image when a required input is missing or a value
  // cannot be used (lastError() says why).
  Image outputImage() const;
  const std::string& lastError() const { return lastError_; }

 protected:
  Filter(std::string name, std::vector<InputSpec> specs, FilterAttributes attributes = {});
  virtual Image makeOutputImage() const = 0;

  double number(std::string_view key) const;
  Vector vector(std::string_view key) const;
  Image image(std::string_view key) const;
  Data data(std::string_view key) const;
  Rect rectangle(std::string_view key) const;
  AffineTransform transform(std::string_view key) const;
  // Records why no output can be made, and gives the null image.
  Image failure(std::string why) const;

 private:
  std::size_t indexOf(std::string_view key) const;

  std::string name_;
  std::vector<InputSpec> specs_;
  std::vector<Value> values_;
  FilterAttributes attributes_;
  mutable std::string lastError_;
};

using FilterConstructor = std::function<std::shared_ptr<Filter>()>;

// Filters registered by name beside the built-in ones. Registering a name again
// replaces the earlier entry.
namespace FilterRegistry {
void registerFilter(const std::string& name, FilterConstructor constructor, FilterAttributes attributes);
bool isRegistered(std::string_view name);
std::vector<std::string> names(std::string_view category = {});
}  // namespace FilterRegistry

}  // namespace img
