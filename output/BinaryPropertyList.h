#pragma once
// A small writer of binary property lists ("bplist00"): integers, reals, ASCII strings,
// archiver UIDs, arrays and dictionaries with string keys. Equal strings are written once.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvane::plist {

struct Uid {
  std::uint32_t value;
};

struct Value;
using Array = std::vector<Value>;
using Dictionary = std::vector<std::pair<std::string, Value>>;

struct Value {
  std::variant<std::int64_t, double, std::string, Uid, std::shared_ptr<Array>, std::shared_ptr<Dictionary>> v;
};

inline Value integer(std::int64_t i) { return {i}; }
inline Value real(double d) { return {d}; }
inline Value string(std::string s) { return {std::move(s)}; }
inline Value uid(std::uint32_t u) { return {Uid{u}}; }
inline Value array(Array a) { return {std::make_shared<Array>(std::move(a))}; }
inline Value dictionary(Dictionary d) { return {std::make_shared<Dictionary>(std::move(d))}; }

// The document with `root` as its top object. Strings must be ASCII.
std::vector<std::uint8_t> encodeBinary(const Value& root);

}  // namespace orvane::plist
