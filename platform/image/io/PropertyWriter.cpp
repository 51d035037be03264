// Writing the properties dictionary into a file's EXIF, IPTC and XMP blocks.
#include <cstdlib>
#include <exiv2/exiv2.hpp>

#include <cmath>

#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/PropertyKeys.h"

namespace img {
namespace {

using property_keys::Kind;

// Degrees as three rationals: degrees, minutes, seconds (hundredths).
std::string dms(double value) {
  value = std::fabs(value);
  const int d = int(value);
  const double minutes = (value - d) * 60;
  const int m = int(minutes);
  const long s = std::lround((minutes - m) * 60 * 100);
  return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/100";
}

std::string rational(double v) {
  const Exiv2::Rational r = Exiv2::floatToRationalCast(float(v));
  return std::to_string(r.first) + "/" + std::to_string(r.second);
}

// The value in Exiv2's text form for the key's type.
std::string exifText(const Exiv2::ExifKey& key, std::string_view name, const nlohmann::json& v) {
  if ((name == "Latitude" || name == "Longitude") && v.is_number()) return dms(v.get<double>());
  if (name == "TimeStamp" && v.is_string()) {
    int h = 0, m = 0, s = 0;
    std::sscanf(v.get<std::string>().c_str(), "%d:%d:%d", &h, &m, &s);
    return std::to_string(h) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/1";
  }
  const Exiv2::TypeId type = key.defaultTypeId();
  const bool isRational = type == Exiv2::unsignedRational || type == Exiv2::signedRational;
  const auto one = [&](const nlohmann::json& x) -> std::string {
    if (x.is_string()) return x.get<std::string>();
    if (!x.is_number()) return "";
    if (isRational) return rational(x.get<double>());
    return std::to_string(std::llround(x.get<double>()));
  };
  if (v.is_array()) {
    if (name == "ExifVersion") {  // [2, 3, 1] -> the four ASCII bytes of "0231"
      std::string digits;
      for (const auto& x : v)
        if (x.is_number()) digits += std::to_string(x.get<int>());
      if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
      std::string bytes;
      for (char c : digits.substr(0, 4)) {
        if (!bytes.empty()) bytes += ' ';
        bytes += std::to_string(int(c));
      }
      return bytes;
    }
    std::string joined;
    for (const auto& x : v) {
      if (!joined.empty()) joined += ' ';
      joined += one(x);
    }
    return joined;
  }
  return one(v);
}

}  // namespace

bool writeProperties(const std::filesystem::path& file, const Properties& properties, std::string* error) {
  try {
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp = image->xmpData();
    // The orientation may come as a number or as its text ("1").
    if (properties.contains("Orientation")) {
      const nlohmann::json& o = properties["Orientation"];
      if (o.is_number()) exif["Exif.Image.Orientation"] = std::uint16_t(o.get<int>());
      if (o.is_string()) {
        const int value = std::atoi(o.get<std::string>().c_str());
        if (value >= 1 && value <= 8) exif["Exif.Image.Orientation"] = std::uint16_t(value);
      }
    }
    for (const auto& key : property_keys::kKeys) {
      const std::string section(key.section), name(key.name);
      if (!properties.contains(section) || !properties[section].is_object() || !properties[section].contains(name)) continue;
      const nlohmann::json& v = properties[section][name];
      const std::string k(key.exiv2);
      if (k.rfind("Iptc.", 0) == 0) {
        const auto add = [&](const nlohmann::json& x) {
          if (!x.is_string()) return;
          Exiv2::Iptcdatum datum{Exiv2::IptcKey(k)};
          datum.setValue(x.get<std::string>());
          iptc.add(datum);
        };
        if (v.is_array())
          for (const auto& x : v) add(x);
        else
          add(v);
        continue;
      }
      const Exiv2::ExifKey exifKey(k);
      const std::string value = exifText(exifKey, name, v);
      if (value.empty()) continue;
      Exiv2::Value::AutoPtr typed = Exiv2::Value::create(exifKey.defaultTypeId());
      if (typed->read(value) != 0) continue;  // a value that does not fit the tag is left out
      exif[k].setValue(typed.get());
    }
    // Viewers that read XMP rather than IPTC see the same entries.
    if (properties.contains("{IPTC}") && properties["{IPTC}"].is_object()) {
      const auto& section = properties["{IPTC}"];
      for (const auto& mirror : property_keys::kXmpMirrors) {
        const std::string name(mirror.iptcName);
        if (!section.contains(name)) continue;
        const nlohmann::json& v = section[name];
        const std::string key(mirror.xmpKey);
        if (key == "Xmp.dc.description" || key == "Xmp.dc.title" || key == "Xmp.dc.rights") {
          if (v.is_string()) xmp[key] = "lang=x-default " + v.get<std::string>();
        } else if (key == "Xmp.dc.subject") {
          Exiv2::Value::AutoPtr bag = Exiv2::Value::create(Exiv2::xmpBag);
          for (const auto& x : v.is_array() ? v : nlohmann::json::array({v}))
            if (x.is_string()) bag->read(x.get<std::string>());
          xmp.add(Exiv2::XmpKey(key), bag.get());
        } else if (v.is_string()) {
          xmp[key] = v.get<std::string>();
        }
      }
    }
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->setXmpData(xmp);
    image->writeMetadata();
    return true;
  } catch (const std::exception& e) {
    if (error) *error = std::string("metadata: ") + e.what();
    return false;
  }
}

}  // namespace img
