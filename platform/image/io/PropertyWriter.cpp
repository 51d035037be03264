// Writing the properties dictionary into a file's EXIF, IPTC and XMP blocks.
#include <cstdlib>
#include <exiv2/exiv2.hpp>

#include <iterator>
#include <set>

#include "platform/image/io/AppleMakerNote.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/PropertyKeys.h"
#include "platform/image/io/PropertySections.h"

namespace img {
namespace {

namespace sections = property_sections;

const nlohmann::json* entryAt(const Properties& properties, const sections::Place& place) {
  const auto section = properties.find(place.section);
  if (section == properties.end() || !section->is_object()) return nullptr;
  const auto entry = section->find(place.name);
  return entry == section->end() ? nullptr : &*entry;
}

// The source's entries as captured, when the dictionary carries them.
Exiv2::ExifData capturedExif(const Properties& properties) {
  Exiv2::ExifData exif;
  const auto block = properties.find(sections::kCapturedExif);
  if (block == properties.end() || !block->is_binary() || block->get_binary().empty()) return exif;
  const auto& bytes = block->get_binary();
  Exiv2::ExifParser::decode(exif, bytes.data(), std::uint32_t(bytes.size()));
  return exif;
}

// Apple's note where Exiv2 reads it only as bytes: the entries "{MakerApple}" no longer
// shows leave it (changed values stay as captured: the note is Apple's format).
void keepAppleEntriesShown(Exiv2::ExifData& exif, const Properties& properties) {
  for (const auto& d : exif)
    if (d.groupName() == "Apple") return;  // Exiv2 reads the note: its entries are sections' entries
  const auto note = exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
  if (note == exif.end()) return;
  const auto bytes = apple_maker_note::bytesOf(*note);
  if (!bytes || !apple_maker_note::entries(*bytes)) return;  // not one the dictionary could show
  std::set<std::uint16_t> kept;
  const auto apple = properties.find("{MakerApple}");
  if (apple != properties.end() && apple->is_object())
    for (const auto& [tag, value] : apple->items())
      if (!tag.empty() && tag.size() <= 5 && tag.find_first_not_of("0123456789") == std::string::npos && std::stoul(tag) <= 0xFFFF)
        kept.insert(std::uint16_t(std::stoul(tag)));
  const auto rewritten = apple_maker_note::keeping(*bytes, kept);
  if (!rewritten || kept.empty()) {
    exif.erase(note);
    return;
  }
  const Exiv2::DataValue value(rewritten->data(), long(rewritten->size()));
  note->setValue(&value);
}

// The dictionary has the last word on every entry it shows: one it dropped goes, one it
// changed takes the new value, one it added comes in. An entry it left as captured keeps
// its stored form, and what it does not show (other makers' notes, say) stays as captured.
void followTheDictionary(Exiv2::ExifData& exif, const Properties& properties) {
  keepAppleEntriesShown(exif, properties);
  for (auto it = exif.begin(); it != exif.end();) {
    const auto place = sections::placeOf(*it);
    const nlohmann::json* v = place ? entryAt(properties, *place) : nullptr;
    const bool keep = !place || (v && (*v == sections::valueOf(*it, place->name) || sections::setValue(*it, *v, place->name)));
    it = keep ? std::next(it) : exif.erase(it);
  }
  for (const char* section : sections::kSections) {
    const auto s = properties.find(section);
    if (s == properties.end() || !s->is_object()) continue;
    for (const auto& [name, v] : s->items()) {
      const auto key = sections::keyOf(section, name);
      // A maker's note is the maker's format: its entries cannot be made from nothing.
      if (!key || key->groupName() == "Apple" || exif.findKey(*key) != exif.end()) continue;
      Exiv2::Exifdatum datum(*key);
      if (sections::setValue(datum, v, name)) exif.add(datum);
    }
  }
  // The orientation may come as a number or as its text ("1").
  const auto tiff = properties.find("{TIFF}");
  const bool tiffHasOrientation = tiff != properties.end() && tiff->is_object() && tiff->contains("Orientation");
  if (properties.contains("Orientation") && !tiffHasOrientation) {
    const nlohmann::json& o = properties["Orientation"];
    const int value = o.is_number() ? o.get<int>() : o.is_string() ? std::atoi(o.get<std::string>().c_str()) : 0;
    if (value >= 1 && value <= 8) exif["Exif.Image.Orientation"] = std::uint16_t(value);
  }
}

bool write(const std::filesystem::path& file, const Properties& properties, bool withCaptured) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData exif = withCaptured ? capturedExif(properties) : Exiv2::ExifData();
  followTheDictionary(exif, properties);
  // What the new file says about itself (how a TIFF stores its picture) stays.
  for (const auto& own : image->exifData()) {
    for (auto it = exif.findKey(Exiv2::ExifKey(own.key())); it != exif.end(); it = exif.findKey(Exiv2::ExifKey(own.key())))
      exif.erase(it);
    exif.add(own);
  }
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp = image->xmpData();
  if (properties.contains("{IPTC}") && properties["{IPTC}"].is_object()) {
    const auto& section = properties["{IPTC}"];
    for (const auto& key : property_keys::kIptcKeys) {
      const auto entry = section.find(std::string(key.name));
      if (entry == section.end()) continue;
      for (const auto& x : entry->is_array() ? *entry : nlohmann::json::array({*entry})) {
        if (!x.is_string()) continue;
        Exiv2::Iptcdatum datum{Exiv2::IptcKey(std::string(key.exiv2))};
        datum.setValue(x.get<std::string>());
        iptc.add(datum);
      }
    }
    // Viewers that read XMP rather than IPTC see the same entries.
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
}

}  // namespace

bool writeProperties(const std::filesystem::path& file, const Properties& properties, std::string* error) {
  try {
    return write(file, properties, true);
  } catch (const std::exception&) {
    // A captured entry Exiv2 cannot write again (a damaged maker note, say) must not cost
    // the user the picture: the dictionary's entries alone, then.
    try {
      return write(file, properties, false);
    } catch (const std::exception& e) {
      if (error) *error = std::string("metadata: ") + e.what();
      return false;
    }
  }
}

}  // namespace img
