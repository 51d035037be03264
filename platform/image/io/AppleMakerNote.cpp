#include "platform/image/io/AppleMakerNote.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/image/io/PropertySections.h"

namespace img::apple_maker_note {
namespace {

constexpr std::size_t kDirectory = 14;  // after "Apple iOS\0", the version and "MM"

std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

bool isAppleNote(const std::vector<std::uint8_t>& note) {
  return note.size() >= kDirectory + 2 && std::memcmp(note.data(), "Apple iOS\0", 10) == 0 && note[12] == 'M' &&
         note[13] == 'M';
}

// The number of entries, when the whole directory and its link lie inside the note.
std::optional<std::size_t> entryCount(const std::vector<std::uint8_t>& note) {
  if (!isAppleNote(note)) return std::nullopt;
  const std::size_t count = be16(&note[kDirectory]);
  if (kDirectory + 2 + 12 * count + 4 > note.size()) return std::nullopt;
  return count;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> bytesOf(const Exiv2::Exifdatum& datum) {
  if (datum.key() != "Exif.Photo.MakerNote" || datum.typeId() != Exiv2::undefined) return std::nullopt;
  std::vector<std::uint8_t> note(std::size_t(datum.size()));
  if (note.empty()) return std::nullopt;
  datum.copy(note.data(), Exiv2::bigEndian);
  if (!isAppleNote(note)) return std::nullopt;
  return note;
}

std::optional<nlohmann::json> entries(const std::vector<std::uint8_t>& note) {
  if (!entryCount(note)) return std::nullopt;
  // With a TIFF header in place of its own, the note reads as a TIFF whose first
  // directory is the note's: offsets counted from the same first byte.
  std::vector<std::uint8_t> tiff = note;
  const std::uint8_t header[8] = {'M', 'M', 0, 42, 0, 0, 0, std::uint8_t(kDirectory)};
  std::copy(header, header + 8, tiff.begin());
  Exiv2::ExifData exif;
  try {
    Exiv2::ExifParser::decode(exif, tiff.data(), std::uint32_t(tiff.size()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  nlohmann::json out = nlohmann::json::object();
  for (const auto& d : exif)
    if (d.groupName() == "Image") out[std::to_string(d.tag())] = property_sections::valueOf(d, std::to_string(d.tag()));
  return out;
}

std::optional<std::vector<std::uint8_t>> keeping(const std::vector<std::uint8_t>& note,
                                                 const std::set<std::uint16_t>& kept) {
  const auto count = entryCount(note);
  if (!count) return std::nullopt;
  // The kept entries move up in order; the link to the next directory follows them and
  // what is left of the old list is zeroed. The values they point to stay where they are.
  std::vector<std::uint8_t> out = note;
  const std::size_t first = kDirectory + 2;
  std::size_t written = 0;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::uint8_t* entry = &note[first + 12 * i];
    if (!kept.count(be16(entry))) continue;
    std::copy(entry, entry + 12, out.begin() + std::ptrdiff_t(first + 12 * written));
    ++written;
  }
  const std::size_t link = first + 12 * *count;
  std::copy(note.begin() + std::ptrdiff_t(link), note.begin() + std::ptrdiff_t(link + 4),
            out.begin() + std::ptrdiff_t(first + 12 * written));
  std::fill(out.begin() + std::ptrdiff_t(first + 12 * written + 4), out.begin() + std::ptrdiff_t(link + 4), 0);
  out[kDirectory] = std::uint8_t(written >> 8);
  out[kDirectory + 1] = std::uint8_t(written);
  return out;
}

}  // namespace img::apple_maker_note
