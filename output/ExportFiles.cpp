/*
 * Names, writes and clears the temporary files of photo exports. The photo option code in the
 * pipeline state decides the extension, the quality and the encoder. PendingImports keeps a locked
 * list of files the photo library still has to read, and ClearTmpDirectory consults that list
 * under the same lock, so a file must be added before it is handed over and removed once the
 * library is done with it.
 */
#include "output/ExportFiles.h"

#include <mutex>
#include <set>

#include "output/ExportHooks.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/diag/Log.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Config.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Uuid.h"
#include "platform/image/io/ImageWriter.h"

namespace orvane {
namespace {

std::mutex pendingMutex;
// A multiset, so a file added twice stays protected until it has been removed twice.
std::multiset<std::filesystem::path>& pending() {
  static std::multiset<std::filesystem::path> files;
  return files;
}

// Makes different spellings of a path compare equal, such as "tmp/a/../b.png" and "tmp/b.png". It
// works on the text alone and does not resolve symbolic links.
std::filesystem::path normal(const std::filesystem::path& file) { return file.lexically_normal(); }

}  // namespace

void PendingImports::add(const std::filesystem::path& file) {
  std::lock_guard lock(pendingMutex);
  pending().insert(normal(file));
}

void PendingImports::remove(const std::filesystem::path& file) {
  std::lock_guard lock(pendingMutex);
  // Erasing through the iterator drops one entry; erasing by value would drop every registration
  // of the file. An unknown file is ignored.
  if (auto found = pending().find(normal(file)); found != pending().end()) pending().erase(found);
}

bool PendingImports::contains(const std::filesystem::path& file) {
  std::lock_guard lock(pendingMutex);
  return pending().count(normal(file)) > 0;
}

namespace HelperManager {

std::string exportExtension(const std::string& code) {
  if (code == "200") return ".tiff";
  if (code == "250") return ".png";
  return ".JPG";
}

// Codes other than "100" and "80" get 0.99, so that covers "95" and an empty code.
double exportJpegQuality(const std::string& code) {
  if (code == "100") return 1.0;
  if (code == "80") return 0.8;
  return 0.99;
}

void ClearTmpDirectory() {
  const std::filesystem::path dir = foundation::temporaryDirectory();
  std::error_code ec;
  // With the error code, a directory that cannot be opened yields an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    // Held under the lock, so a file cannot start awaiting import while it is removed.
    std::lock_guard lock(pendingMutex);
    if (pending().count(normal(entry.path()))) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::string GetUniqueFileName(const PipelineStateManager& state) {
  return "Orvane-IMG-" + foundation::makeUuid() + exportExtension(state.photoExportOption);
}

std::filesystem::path GetFullFilePath(const std::string& fileName) { return foundation::temporaryDirectory() / fileName; }

std::filesystem::path SaveCIImageToDisk(const PropertiedImage& image, const std::filesystem::path& url,
                                        const PipelineStateManager& state, ExportHooks* hooks) {
  diag::log("imageUrl: " + url.string() + ", contextExists: " + (state.context ? "YES" : "NO") +
            ", adjustedImageExists: " + (image.image ? "YES" : "NO"));
  const std::string& code = state.photoExportOption;
  std::string error;
  bool written = false;
  const img::Properties properties = image.properties.value_or(img::Properties::object());
  const img::Context& context = state.renderContext();
  // Deferred so that only the TIFF and PNG branches pay for a full bitmap; a failed render leaves
  // its reason in `error`.
  const auto render = [&]() -> std::optional<img::Bitmap> {
    return context.render(image.image, image.image.extent(), img::PixelFormat::RGBA8, img::ColorSpace::SRGB, &error);
  };
  img::WriteOptions options;
  if (!image.image) {
    error = "there is no image to save";
  } else if (code == "95" || code == "80" || code == "100" || code.empty() || state.replaceExistingAsset) {
    options.quality = exportJpegQuality(code);
    options.optimizeForSharing = true;
    // Encoded band by band while the rest renders, with no bitmap of the whole picture.
    written = img::writeRenderedJpeg(context, image.image, url, properties, options, &error);
  } else if (code == "200") {
    options.tiffCompression = 4;
    const auto bitmap = render();
    written = bitmap && img::writeImage(*bitmap, url, img::WriteFormat::TIFF, properties, options, &error);
  } else if (code == "250") {
    const auto bitmap = render();
    written = bitmap && img::writeImage(*bitmap, url, img::WriteFormat::PNG, properties, options, &error);
  } else {
    error = "unknown photo export option \"" + code + "\"";
  }
  if (!written) {
    diag::log("Failed to save image: " + error);
    if (hooks) {
      const std::string title = "Failed to save image. Please contact support at " +
                                foundation::configValue("support.email", "support@orvane.app") +
                                " and provide the error message below.";
      // The texts are copied because this function returns before the alert is shown; `hooks` is a
      // bare pointer and must still be alive then.
      dispatch::main().async([hooks, title, error] { hooks->showAlert(title, error, "OK"); });
    }
  }
  std::error_code ec;
  diag::log(std::string("fileExistsAtPath: ") + (std::filesystem::exists(url, ec) ? "YES" : "NO"));
  return url;
}

}  // namespace HelperManager
}  // namespace orvane
