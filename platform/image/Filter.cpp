/*
 * Makes filters by name and keeps their input values. A filter holds its input specs and its
 * values in two parallel vectors, so an index found from a key serves both. setValue checks and
 * normalises a value as it is stored, and the typed getters that subclasses read in
 * makeOutputImage rely on that. Filters added at run time live in one process-wide registry, whose
 * mutex is held for each access to it.
 */
#include "platform/image/Filter.h"

#include <mutex>

#include "platform/image/filters/BuiltInFilters.h"

namespace img {

const char* typeName(InputType type) {
  switch (type) {
    case InputType::Number: return "a number";
    case InputType::Vector2: return "a vector of 2";
    case InputType::Vector4: return "a vector of 4";
    case InputType::Image: return "an image";
    case InputType::Data: return "data";
    case InputType::Rectangle: return "a rectangle";
    case InputType::Transform: return "an affine transform";
  }
  return "a value";
}

namespace {

struct Entry {
  FilterConstructor constructor;
  FilterAttributes attributes;
};

// `mutex` guards `entries`. The transparent std::less<> lets a string_view be looked up without
// building a std::string.
struct Registry {
  std::mutex mutex;
  std::map<std::string, Entry, std::less<>> entries;
};

Registry& registry() {
  // Created on first use, so a filter may be registered while other files' static objects are
  // still being initialised.
  static Registry r;
  return r;
}

bool accepts(InputType type, const Value& v) {
  switch (type) {
    case InputType::Number: return std::holds_alternative<double>(v);
    case InputType::Vector2: return std::holds_alternative<Vector>(v) && std::get<Vector>(v).size() == 2;
    case InputType::Vector4: return std::holds_alternative<Vector>(v) && std::get<Vector>(v).size() == 4;
    case InputType::Image: return std::holds_alternative<Image>(v);
    case InputType::Data: return std::holds_alternative<Data>(v);
    // A rectangle input takes a Rect or a vector of 4; setValue turns the second into the first.
    case InputType::Rectangle:
      return std::holds_alternative<Rect>(v) || (std::holds_alternative<Vector>(v) && std::get<Vector>(v).size() == 4);
    case InputType::Transform: return std::holds_alternative<AffineTransform>(v);
  }
  return false;
}

}  // namespace

std::shared_ptr<Filter> Filter::make(std::string_view name) {
  // Built-in names are tried first, so a registered filter with the same name does not replace a
  // built-in one here.
  if (auto filter = filters::makeBuiltInFilter(name)) return filter;
  FilterConstructor constructor;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.entries.find(name);
    if (it == r.entries.end()) return nullptr;
    // The constructor is copied out and called after the lock is released: the mutex is not
    // recursive, and a constructor that itself makes or registers a filter would otherwise
    // deadlock.
    constructor = it->second.constructor;
  }
  return constructor ? constructor() : nullptr;
}

Filter::Filter(std::string name, std::vector<InputSpec> specs, FilterAttributes attributes)
    : name_(std::move(name)), specs_(std::move(specs)), attributes_(std::move(attributes)) {
  setDefaults();
}

std::vector<std::string> Filter::inputKeys() const {
  std::vector<std::string> keys;
  for (const InputSpec& s : specs_) keys.push_back(s.key);
  return keys;
}

std::size_t Filter::indexOf(std::string_view key) const {
  for (std::size_t i = 0; i < specs_.size(); ++i)
    if (specs_[i].key == key) return i;
  throw FilterError(name_ + ": no input named \"" + std::string(key) + "\"");
}

void Filter::setValue(std::string_view key, Value value) {
  const std::size_t i = indexOf(key);
  // Handled before the type check, since accepts() takes an empty value for no type.
  if (std::holds_alternative<std::monostate>(value)) {
    values_[i] = specs_[i].defaultValue;
    return;
  }
  if (!accepts(specs_[i].type, value))
    throw FilterError(name_ + ": input \"" + std::string(key) + "\" takes " + typeName(specs_[i].type));
  // Only a vector of 4 can get here, because accepts() has checked the size. {10, 20, 30, 40}
  // becomes x 10, y 20, width 30, height 40, and rectangle() then has a single form to look for.
  if (specs_[i].type == InputType::Rectangle && std::holds_alternative<Vector>(value)) {
    const Vector v = std::get<Vector>(value);
    value = Rect{v[0], v[1], v[2], v[3]};
  }
  values_[i] = std::move(value);
}

const Value& Filter::value(std::string_view key) const { return values_[indexOf(key)]; }

// Defaults are copied as declared, without the check or conversion of setValue. A rectangle's
// default must therefore be a Rect: rectangle() would read a vector as infinite.
void Filter::setDefaults() {
  values_.clear();
  for (const InputSpec& s : specs_) values_.push_back(s.defaultValue);
}

Image Filter::outputImage() const {
  // Cleared first, so that a message left by an earlier attempt does not outlive a successful one.
  lastError_.clear();
  return makeOutputImage();
}

Image Filter::failure(std::string why) const {
  lastError_ = name_ + ": " + std::move(why);
  return {};
}

// Like the getters below, falls back to a neutral value when the input is empty or holds another
// type, so a subclass must itself detect a missing required input. An unknown key still throws,
// through indexOf.
double Filter::number(std::string_view key) const {
  const Value& v = value(key);
  return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}
Vector Filter::vector(std::string_view key) const {
  const Value& v = value(key);
  return std::holds_alternative<Vector>(v) ? std::get<Vector>(v) : Vector{};
}
Image Filter::image(std::string_view key) const {
  const Value& v = value(key);
  return std::holds_alternative<Image>(v) ? std::get<Image>(v) : Image{};
}
Data Filter::data(std::string_view key) const {
  const Value& v = value(key);
  return std::holds_alternative<Data>(v) ? std::get<Data>(v) : Data{};
}
Rect Filter::rectangle(std::string_view key) const {
  const Value& v = value(key);
  // A rectangle that was not set means no limit, hence infinite and not empty.
  return std::holds_alternative<Rect>(v) ? std::get<Rect>(v) : Rect::infinite();
}
AffineTransform Filter::transform(std::string_view key) const {
  const Value& v = value(key);
  return std::holds_alternative<AffineTransform>(v) ? std::get<AffineTransform>(v) : AffineTransform{};
}

void FilterRegistry::registerFilter(const std::string& name, FilterConstructor constructor,
                                    FilterAttributes attributes) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.entries[name] = {std::move(constructor), std::move(attributes)};
}

bool FilterRegistry::isRegistered(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.entries.find(name) != r.entries.end();
}

// An empty category matches every registered filter. The names come out in the map's sorted order,
// each once even if its categories repeat; built-in filters are not consulted.
std::vector<std::string> FilterRegistry::names(std::string_view category) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& [name, entry] : r.entries) {
    bool matches = category.empty();
    for (const std::string& c : entry.attributes.categories) matches = matches || c == category;
    if (matches) out.push_back(name);
  }
  return out;
}

}  // namespace img
