#pragma once
// Apple's maker note, for an Exiv2 that reads it only as bytes: "Apple iOS", a version,
// "MM", then one big-endian directory whose offsets count from the note's first byte, so
// the note may move as a whole and lose entries without its other values moving.
#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace img::apple_maker_note {

// The note's bytes, when `datum` is Exif.Photo.MakerNote holding Apple's note.
std::optional<std::vector<std::uint8_t>> bytesOf(const Exiv2::Exifdatum& datum);

// The entries by tag number ("8"), valued as the properties dictionary shows them; none
// when the note cannot be read.
std::optional<nlohmann::json> entries(const std::vector<std::uint8_t>& note);

// The note with only the entries whose tags are in `kept`; none when it cannot be read.
std::optional<std::vector<std::uint8_t>> keeping(const std::vector<std::uint8_t>& note,
                                                 const std::set<std::uint16_t>& kept);

}  // namespace img::apple_maker_note
