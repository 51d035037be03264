#pragma once
// The image properties dictionary, in the platform's layout and key names: top-level
// "Orientation", "PixelWidth", "PixelHeight", "DPIWidth", "DPIHeight", "ColorModel",
// "ProfileName", "Depth", and the sections "{Exif}", "{TIFF}", "{GPS}", "{IPTC}",
// "{ExifAux}" and "{MakerApple}". Values are texts, numbers or arrays. Read and written
// with Exiv2.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace img {

using Properties = nlohmann::json;

std::optional<Properties> imageProperties(std::span<const std::uint8_t> data, std::string* error = nullptr);
std::optional<Properties> imageProperties(const std::filesystem::path& file, std::string* error = nullptr);

// The EXIF orientation of the data, 1 when it has none.
int orientationOf(std::span<const std::uint8_t> data);

// Writes the EXIF, TIFF, GPS and IPTC sections of `properties` into an existing JPEG,
// PNG or TIFF file (IPTC entries mirrored into XMP), replacing what was there.
bool writeProperties(const std::filesystem::path& file, const Properties& properties, std::string* error = nullptr);

}  // namespace img
