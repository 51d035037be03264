#pragma once
// The files of a photo export: unique names in the application's temporary directory,
// the writer for the chosen format, and the clearing of that directory between exports,
// which spares files the photo library has not taken in yet.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/image/Image.h"
#include "platform/image/io/ImageProperties.h"

namespace orvane {

class ExportHooks;
class PipelineStateManager;

// A rendered image with the properties attached to it for writing.
struct PropertiedImage {
  img::Image image;
  std::optional<img::Properties> properties;
};

// Files handed to the photo library whose change has not completed: clearing the
// temporary directory leaves them alone.
namespace PendingImports {
void add(const std::filesystem::path& file);
void remove(const std::filesystem::path& file);
bool contains(const std::filesystem::path& file);
}  // namespace PendingImports

namespace HelperManager {

// ".JPG", ".tiff" or ".png" for the photo code.
std::string exportExtension(const std::string& photoExportOption);
// The JPEG quality for the code (0.8, 1.0, else 0.99).
double exportJpegQuality(const std::string& photoExportOption);

// Every entry of the temporary directory, except files awaiting a library import.
void ClearTmpDirectory();
// "Orvane-IMG-" + a new UUID + the extension of the state's photo code.
std::string GetUniqueFileName(const PipelineStateManager& state);
std::filesystem::path GetFullFilePath(const std::string& fileName);

// Writes the image through the state's context: JPEG for "80", "95", "100", no code, or
// when the original is being updated; TIFF for "200"; PNG for "250". A failed write is
// shown (on the main queue) through `hooks` when given. Returns `url` in every case.
std::filesystem::path SaveCIImageToDisk(const PropertiedImage& image, const std::filesystem::path& url,
                                        const PipelineStateManager& state, ExportHooks* hooks);

}  // namespace HelperManager
}  // namespace orvane
