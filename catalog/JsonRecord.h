#pragma once
// Strict mapping between JSON documents and plain record structs.
//
// A record lists its fields once, as (JSON key, member) pairs:
//
//   struct WhatsNew {
//     int32_t id = 0;
//     std::string buttonName;
//     static constexpr auto fields() {
//       return std::tuple{field("id", &WhatsNew::id), field("buttonName", &WhatsNew::buttonName)};
//     }
//   };
//
// Reading is all or nothing: invalid JSON, a missing required key at any depth or a
// value of the wrong JSON type rejects the whole document. A text field takes a JSON
// string; a float field any JSON number; an integer field a number without fraction
// that fits; a boolean field only true or false; a record an object; an array an
// array. Keys the record does not list are ignored. std::optional members are optional
// keys (null reads as absent) and are left out when written without a value.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace orvane::json {

template <class R, class T>
struct Field {
  const char* key;
  T R::*member;
};

template <class R, class T>
constexpr Field<R, T> field(const char* key, T R::*member) {
  return {key, member};
}

template <class R>
concept Record = requires {
  R::fields();
};

struct MappingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

[[noreturn]] inline void fail(const std::string& path, const char* expected) {
  throw MappingError(path + ": expected " + expected);
}

template <class Int>
Int readInteger(const nlohmann::json& j, const std::string& path) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) fail(path, "an integer in range");
      return static_cast<Int>(v);
    }
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) fail(path, "an integer in range");
    return static_cast<Int>(v);
  }
  if (j.is_number_float()) {
    // "3.0" carries no fraction; "3.5" does and is refused.
    const double d = j.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d && d >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        d <= static_cast<double>(std::numeric_limits<Int>::max()))
      return static_cast<Int>(d);
  }
  fail(path, "an integer");
}

inline void read(const nlohmann::json& j, std::string& out, const std::string& path) {
  if (!j.is_string()) fail(path, "a string");
  out = j.get<std::string>();
}

inline void read(const nlohmann::json& j, bool& out, const std::string& path) {
  if (!j.is_boolean()) fail(path, "true or false");
  out = j.get<bool>();
}

inline void read(const nlohmann::json& j, float& out, const std::string& path) {
  if (!j.is_number()) fail(path, "a number");
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) fail(path, "a number in float range");
  out = static_cast<float>(d);
}

inline void read(const nlohmann::json& j, std::int32_t& out, const std::string& path) {
  out = readInteger<std::int32_t>(j, path);
}

inline void read(const nlohmann::json& j, std::int64_t& out, const std::string& path) {
  out = readInteger<std::int64_t>(j, path);
}

template <Record R>
void read(const nlohmann::json& j, R& out, const std::string& path);

template <class T>
void read(const nlohmann::json& j, std::vector<T>& out, const std::string& path) {
  if (!j.is_array()) fail(path, "an array");
  out.clear();
  out.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    T element{};
    read(j[i], element, path + "[" + std::to_string(i) + "]");
    out.push_back(std::move(element));
  }
}

template <Record R>
void read(const nlohmann::json& j, R& out, const std::string& path) {
  if (!j.is_object()) fail(path, "an object");
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              using Member = std::remove_reference_t<decltype(out.*(f.member))>;
              const std::string at = path + "." + f.key;
              const auto it = j.find(f.key);
              if constexpr (IsOptional<Member>::value) {
                if (it == j.end() || it->is_null()) {
                  out.*(f.member) = std::nullopt;
                } else {
                  typename Member::value_type value{};
                  read(*it, value, at);
                  out.*(f.member) = std::move(value);
                }
              } else {
                if (it == j.end()) throw MappingError(at + ": missing");
                read(*it, out.*(f.member), at);
              }
            }(),
            ...);
      },
      R::fields());
}

// Floats are written in their shortest form that reads back to the same float, so
// 0.7f appears as 0.7 and not as 0.699999988079071.
inline nlohmann::json write(float v) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  double d = v;
  if (ec == std::errc()) std::from_chars(text, end, d);
  return d;
}
inline nlohmann::json write(const std::string& v) { return v; }
inline nlohmann::json write(bool v) { return v; }
inline nlohmann::json write(std::int32_t v) { return v; }
inline nlohmann::json write(std::int64_t v) { return v; }

template <Record R>
nlohmann::json write(const R& record);

template <class T>
nlohmann::json write(const std::vector<T>& values) {
  nlohmann::json array = nlohmann::json::array();
  for (const T& v : values) array.push_back(write(v));
  return array;
}

template <Record R>
nlohmann::json write(const R& record) {
  nlohmann::json object = nlohmann::json::object();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& value = record.*(f.member);
              using Member = std::remove_cvref_t<decltype(value)>;
              if constexpr (IsOptional<Member>::value) {
                if (value) object[f.key] = write(*value);
              } else {
                object[f.key] = write(value);
              }
            }(),
            ...);
      },
      R::fields());
  return object;
}

}  // namespace detail

template <Record R>
R fromJson(const nlohmann::json& j) {
  R record{};
  detail::read(j, record, "$");
  return record;
}

template <Record R>
nlohmann::json toJson(const R& record) {
  return detail::write(record);
}

// The record in `text`, or nothing when the document is rejected; `error` (when given)
// receives the reason.
template <Record R>
std::optional<R> decode(std::string_view text, std::string* error = nullptr) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    if (error) *error = "not valid JSON";
    return std::nullopt;
  }
  try {
    return fromJson<R>(j);
  } catch (const MappingError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

template <Record R>
std::string encode(const R& record) {
  return toJson(record).dump();
}

}  // namespace orvane::json
