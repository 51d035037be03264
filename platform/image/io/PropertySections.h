#pragma once
// Where an EXIF entry appears in the properties dictionary and what its value looks like
// there. "{TIFF}", "{Exif}" and "{GPS}" show every entry of the main, the Exif and the GPS
// directories under Exiv2's tag names (GPS ones without their "GPS" prefix), spelt as the
// platform spells the few that differ; "{ExifAux}" holds the lens and body entries the
// platform files there; "{MakerApple}" shows Apple's maker note by tag number. Everything
// else (other makers' notes, the interoperability directory, the links between
// directories) travels only in the captured EXIF block, untouched.
#include <exiv2/exiv2.hpp>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace img::property_sections {

// The entry holding the source's EXIF as Exiv2 encodes it (a binary value), so that a
// saved file gets every entry with its stored type, maker notes included.
inline constexpr const char* kCapturedExif = "{CapturedExif}";

inline constexpr const char* kSections[] = {"{TIFF}", "{Exif}", "{ExifAux}", "{GPS}", "{MakerApple}"};

struct Place {
  std::string section, name;
};

// The dictionary's place of an entry; none for the entries it does not show.
std::optional<Place> placeOf(const Exiv2::Exifdatum& datum);
// The entry a dictionary place stands for; none when Exiv2 knows no such tag.
std::optional<Exiv2::ExifKey> keyOf(const std::string& section, const std::string& name);

// The entry's value as the dictionary shows it: texts, numbers (rationals as decimals),
// arrays of numbers; GPS positions in decimal degrees, the GPS time as "hh:mm:ss".
nlohmann::json valueOf(const Exiv2::Exifdatum& datum, const std::string& name);
// Gives the entry `value`, in the entry's stored type when it has one and else in the
// tag's usual type; false when the value does not fit.
bool setValue(Exiv2::Exifdatum& datum, const nlohmann::json& value, const std::string& name);

}  // namespace img::property_sections
