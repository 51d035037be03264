/*
 * Translates EXIF entries between Exiv2's form and the dictionary's, in both directions. placeOf
 * and keyOf map an entry's key to a section and name and back, and keyOf accepts only a place that
 * placeOf gives back unchanged. valueOf turns a stored value into JSON; setValue goes the other
 * way, through textFor, which spells the JSON as text for Exiv2 to parse in a chosen type. The
 * value functions pick their special cases by dictionary name, so a name must come from the same
 * mapping as the key. A form changed in valueOf needs its counterpart in textFor.
 */
#include "platform/image/io/PropertySections.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace img::property_sections {
namespace {

// The entries the platform names differently from Exiv2, or files in another section.
struct Spelling {
  std::string_view exiv2, section, name;
};
// Searched in both directions before the general rules, so each key and each place may stand here
// only once.
constexpr Spelling kSpellings[] = {
    {"Exif.Photo.SubSecTime", "{Exif}", "SubsecTime"},
    {"Exif.Photo.SubSecTimeOriginal", "{Exif}", "SubsecTimeOriginal"},
    {"Exif.Photo.SubSecTimeDigitized", "{Exif}", "SubsecTimeDigitized"},
    {"Exif.Photo.FocalLengthIn35mmFilm", "{Exif}", "FocalLenIn35mmFilm"},
    {"Exif.Photo.FlashpixVersion", "{Exif}", "FlashPixVersion"},
    {"Exif.Photo.LensSpecification", "{ExifAux}", "LensInfo"},
    {"Exif.Photo.BodySerialNumber", "{ExifAux}", "SerialNumber"},
    {"Exif.Photo.LensSerialNumber", "{ExifAux}", "LensSerialNumber"},
    {"Exif.GPSInfo.GPSVersionID", "{GPS}", "GPSVersion"},
};

// Links between directories and the maker note's raw bytes: Exiv2 makes them itself.
constexpr std::string_view kHidden[] = {"Exif.Image.ExifTag", "Exif.Image.GPSTag", "Exif.Photo.InteroperabilityTag",
                                        "Exif.Photo.MakerNote"};

// These tests take the dictionary's names, with the "GPS" prefix gone and kSpellings applied;
// Exiv2's own tag names would not match.
bool isPosition(const std::string& name) {
  return name == "Latitude" || name == "Longitude" || name == "DestLatitude" || name == "DestLongitude";
}
bool isVersion(const std::string& name) { return name == "ExifVersion" || name == "FlashPixVersion"; }
// Entries the platform shows as lists even when they hold one number.
bool isList(const std::string& name) { return name == "ISOSpeedRatings" || name == "LensInfo" || name == "SubjectArea"; }

bool isRational(Exiv2::TypeId type) { return type == Exiv2::unsignedRational || type == Exiv2::signedRational; }
// Types not listed here are shown as text. Undefined bytes count as numbers, so they appear as
// byte values unless valueOf treats them specially.
bool isNumeric(Exiv2::TypeId type) {
  switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::signedByte:
    case Exiv2::unsignedShort:
    case Exiv2::signedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
    case Exiv2::tiffIfd:
    case Exiv2::undefined:
      return true;
    default:
      return false;
  }
}

nlohmann::json numberOf(const Exiv2::Exifdatum& d, long i) {
  const Exiv2::TypeId type = d.typeId();
  if (isRational(type)) {
    const Exiv2::Rational r = d.toRational(i);
    // A zero denominator reads as 0, since JSON has no infinity or NaN to show.
    return r.second ? double(r.first) / double(r.second) : 0.0;
  }
  if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble) return double(d.toFloat(i));
  return static_cast<long long>(d.toLong(i));
}

// Degrees, minutes and seconds as decimal degrees.
double degrees(const Exiv2::Exifdatum& d) {
  double value = 0, scale = 1;
  // The scale runs 1, 60, 3600: 48/1 51/1 2952/100 gives 48 + 0.85 + 0.0082 = 48.8582. Parts that
  // are absent or have a zero denominator add nothing.
  for (long i = 0; i < d.count() && i < 3; ++i, scale *= 60) {
    const Exiv2::Rational r = d.toRational(i);
    if (r.second) value += double(r.first) / double(r.second) / scale;
  }
  return value;
}

// A rational close to `v` whose terms fit 32 bits.
std::string rational(double v) {
  if (!std::isfinite(v)) return "0/1";
  if (v == std::floor(v) && std::fabs(v) < 2e9) return std::to_string(std::llround(v)) + "/1";
  // Up to six decimals, fewer as the value grows: 2.8 becomes 2800000/1000000, while 5000.5 would
  // exceed 2e9 at a million and becomes 500050000/100000.
  long long denominator = 1000000;
  while (denominator > 1 && std::fabs(v * double(denominator)) > 2e9) denominator /= 10;
  return std::to_string(std::llround(v * double(denominator))) + "/" + std::to_string(denominator);
}

// Degrees as three rationals: degrees, minutes, seconds (hundredths).
std::string dms(double value) {
  // The sign is dropped because EXIF keeps the hemisphere in a separate reference entry. 48.8582
  // leaves 51.492 minutes, then 29.52 seconds, giving "48/1 51/1 29520000/1000000".
  value = std::fabs(value);
  const int d = int(value);
  const double minutes = (value - d) * 60;
  const int m = int(minutes);
  return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + rational(std::round((minutes - m) * 6000) / 100);
}

// The value in Exiv2's text form for `type`; empty when it has none.
std::string textFor(Exiv2::TypeId type, const nlohmann::json& v, const std::string& name) {
  if (isPosition(name) && v.is_number()) return dms(v.get<double>());
  if (name == "TimeStamp" && v.is_string()) {
    // Fields that sscanf cannot read stay 0, so "12:30" becomes "12/1 30/1 0/1".
    int h = 0, m = 0;
    double s = 0;
    std::sscanf(v.get<std::string>().c_str(), "%d:%d:%lf", &h, &m, &s);
    return std::to_string(h) + "/1 " + std::to_string(m) + "/1 " + rational(s);
  }
  if (isVersion(name) && v.is_array()) {  // [2, 3, 1] -> the four ASCII bytes of "0231"
    std::string digits;
    for (const auto& x : v)
      if (x.is_number()) digits += std::to_string(x.get<int>());
    // Restores the leading zero that valueOf removes: "231" becomes "0231", written as "48 50 51
    // 49".
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    std::string bytes;
    for (char c : digits.substr(0, 4)) {
      if (!bytes.empty()) bytes += ' ';
      bytes += std::to_string(int(c));
    }
    return bytes;
  }
  // Exiv2 takes the charset from this prefix; a single byte of 0x80 or more selects Unicode.
  if (type == Exiv2::comment && v.is_string()) {
    const std::string s = v.get<std::string>();
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    return (ascii ? "charset=Ascii " : "charset=Unicode ") + s;
  }
  // One element as text. Null and nested values give an empty string, which means no fit; integer
  // types round, so 2.6 becomes "3".
  const auto one = [&](const nlohmann::json& x) -> std::string {
    if (x.is_string()) return x.get<std::string>();
    if (x.is_boolean()) return x.get<bool>() ? "1" : "0";
    if (!x.is_number()) return "";
    if (isRational(type)) return rational(x.get<double>());
    if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble) {
      std::ostringstream out;
      // Seventeen significant digits are enough to bring back the same double.
      out << std::setprecision(17) << x.get<double>();
      return out.str();
    }
    if (type == Exiv2::asciiString) return x.dump();
    return std::to_string(std::llround(x.get<double>()));
  };
  if (!v.is_array()) return one(v);
  std::string joined;
  for (const auto& x : v) {
    const std::string part = one(x);
    // One unusable element rejects the whole list, since skipping it would shift the later values.
    if (part.empty()) return "";
    if (!joined.empty()) joined += ' ';
    joined += part;
  }
  return joined;
}

// Parses into a separate value first, so `datum` is untouched whenever this returns false and
// setValue can try another type.
bool readInto(Exiv2::Exifdatum& datum, Exiv2::TypeId type, const nlohmann::json& value, const std::string& name) {
  if (type == Exiv2::invalidTypeId || type == Exiv2::unsignedLongLong) return false;
  const std::string text = textFor(type, value, name);
  if (text.empty()) return false;
  Exiv2::Value::AutoPtr typed = Exiv2::Value::create(type);
  if (typed->read(text) != 0 || typed->count() == 0) return false;
  datum.setValue(typed.get());
  return true;
}

}  // namespace

std::optional<Place> placeOf(const Exiv2::Exifdatum& datum) {
  const std::string key = datum.key();
  for (const Spelling& s : kSpellings)
    if (key == s.exiv2) return Place{std::string(s.section), std::string(s.name)};
  for (std::string_view hidden : kHidden)
    if (key == hidden) return std::nullopt;
  const std::string group = datum.groupName();
  const std::string name = datum.tagName();
  if (group == "Image") return Place{"{TIFF}", name};
  if (group == "Photo") return Place{"{Exif}", name};
  if (group == "GPSInfo") return Place{"{GPS}", name.rfind("GPS", 0) == 0 && name.size() > 3 ? name.substr(3) : name};
  // The tag in decimal, the form that keyOf parses back.
  if (group == "Apple") return Place{"{MakerApple}", std::to_string(datum.tag())};
  return std::nullopt;
}

std::optional<Exiv2::ExifKey> keyOf(const std::string& section, const std::string& name) {
  for (const Spelling& s : kSpellings)
    if (section == s.section && name == s.name) return Exiv2::ExifKey(std::string(s.exiv2));
  try {
    std::optional<Exiv2::ExifKey> key;
    if (section == "{MakerApple}") {
      // stoul throws on a name that does not start with a number; the catch below turns that into
      // no key.
      const unsigned long tag = std::stoul(name);
      if (tag > 0xFFFF) return std::nullopt;
      key.emplace(std::uint16_t(tag), "Apple");
    } else {
      const std::string group = section == "{TIFF}" ? "Image" : section == "{Exif}" ? "Photo" : section == "{GPS}" ? "GPSInfo" : "";
      if (group.empty()) return std::nullopt;
      // Puts back the prefix placeOf removed, "Latitude" to "GPSLatitude"; hexadecimal names of
      // unknown tags never had one.
      const std::string tag = group == "GPSInfo" && name.rfind("0x", 0) != 0 ? "GPS" + name : name;
      key.emplace("Exif." + group + "." + tag);
    }
    // Only a key shown at this very place: not a hidden link, not a second spelling.
    const auto place = placeOf(Exiv2::Exifdatum(*key));
    // So "SubSecTime" in "{Exif}" is refused, as its place is spelt "SubsecTime", and so is "08"
    // in "{MakerApple}", which comes back as "8".
    if (!place || place->section != section || place->name != name) return std::nullopt;
    return key;
  } catch (const std::exception&) {  // a name Exiv2 does not know, a group it lacks
    return std::nullopt;
  }
}

nlohmann::json valueOf(const Exiv2::Exifdatum& datum, const std::string& name) {
  const Exiv2::TypeId type = datum.typeId();
  const long count = datum.count();
  if (isPosition(name) && isRational(type)) return degrees(datum);
  // Shows whole seconds only, dropping any fraction. The dictionary writer compares against this
  // same text, so an entry left alone keeps its stored rationals.
  if (name == "TimeStamp" && isRational(type) && count == 3) {
    char t[16];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", int(numberOf(datum, 0).get<double>()),
                  int(numberOf(datum, 1).get<double>()), int(numberOf(datum, 2).get<double>()));
    return t;
  }
  if (isVersion(name) && type == Exiv2::undefined) {  // four ASCII digits, "0231" -> [2, 3, 1]
    nlohmann::json a = nlohmann::json::array();
    for (long i = 0; i < count; ++i) {
      const long c = datum.toLong(i);
      if (c >= '0' && c <= '9') a.push_back(c - '0');
    }
    // Only the first zero goes: "0100" becomes [1, 0, 0].
    if (!a.empty() && a[0] == 0) a.erase(0);
    return a;
  }
  if (type == Exiv2::comment) {
    if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&datum.value())) return comment->comment();
  }
  if (!isNumeric(type)) return datum.toString();
  // A lone number is shown bare unless its name calls for a list; a count of zero gives an empty
  // array.
  if (count == 1 && !isList(name)) return numberOf(datum, 0);
  nlohmann::json a = nlohmann::json::array();
  for (long i = 0; i < count; ++i) a.push_back(numberOf(datum, i));
  return a;
}

bool setValue(Exiv2::Exifdatum& datum, const nlohmann::json& value, const std::string& name) {
  const Exiv2::TypeId usual = Exiv2::ExifKey(datum.key()).defaultTypeId();
  const Exiv2::TypeId stored = datum.typeId();
  // The stored type comes first so that an edit keeps the entry's form. The usual type serves a
  // new entry, which has no value yet, and a number the stored type cannot hold, such as 70000 in
  // an unsigned short.
  if (stored != Exiv2::invalidTypeId && readInto(datum, stored, value, name)) return true;
  return stored != usual && readInto(datum, usual, value, name);
}

}  // namespace img::property_sections
