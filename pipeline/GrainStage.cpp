/*
 * Lays grain over a picture once for each GRAIN tool whose strength differs from its default. A
 * photo's texture takes a detour through a PNG file and two caches in the state, and is remade
 * only when the size or one of three flags asks for it; a video's comes straight from the kernel.
 * Both are enlarged and cropped by the same two filters of the state, then blended twice over the
 * background. Those filters are set anew on each use, so every step sets the inputs first and
 * takes outputImage afterwards. Seed, mono flag and caches also live in the state, which links one
 * render to the next.
 */
#include "pipeline/GrainStage.h"

#include <cmath>
#include <mutex>
#include <random>

#include "pipeline/FilmLookup.h"
#include "pipeline/GrainMetalFilter.h"
#include "pipeline/AlphaMatrix.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/diag/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageWriter.h"

namespace orvane {
namespace {

// The photo texture rewrites and rereads one fixed file.
std::mutex textureFileMutex;

// That file is read back at once and never kept, and grain does not compress: stored.
img::WriteOptions scratchPng() {
  img::WriteOptions options;
  options.pngCompressionLevel = 0;
  return options;
}

// Gives a seed from 1 to 255, so 0 is never drawn. The engine is shared by all callers and
// std::mt19937 is not thread-safe, hence the lock.
int newSeed() {
  static std::mutex mutex;
  static std::mt19937 engine{std::random_device{}()};
  std::lock_guard lock(mutex);
  return 1 + std::uniform_int_distribution<int>(0, 254)(engine);
}

// Uses a filter of its own for each call, unlike the steps below, which share the state's filters.
// The seed is rounded back to an integer inside the filter, so passing it as a double loses
// nothing.
img::Image kernelTexture(float scale, float viewportScaleFactor, const img::Image& image, int seed, bool mono) {
  GrainMetalFilter filter;
  filter.setValue("inputImage", image);
  filter.setValue("randomNumber", double(seed));
  filter.setValue("scaleFactor", double(scale));
  filter.setValue("viewportScaleFactor", double(viewportScaleFactor));
  filter.setValue("isMonoTexture", mono ? 1.0 : 0.0);
  return filter.outputImage();
}

// Enlarged by 4·s / k back to the picture's size and cut to it.
img::Image sizedToPicture(const img::Image& texture, float scale, float viewportScaleFactor, const img::Image& image,
                          PipelineStateManager& state) {
  if (!texture) return {};
  state.scaleFilterGrain->setValue("inputImage", texture);
  // Undoes the reduction made by the kernel filter. With scale 1 and factor 2, a picture 1000 wide
  // gets a texture of 1000 / 4 · 2 = 500, and 500 times 4 / 2 is 1000 again.
  state.scaleFilterGrain->setValue("inputScale", double(scale) * 4 / double(viewportScaleFactor));
  state.cropFilterGrain->setValue("inputImage", state.scaleFilterGrain->outputImage());
  const img::Rect e = image.extent();
  state.cropFilterGrain->setValue("inputRectangle", img::Rect{0, 0, e.width, e.height});
  return state.cropFilterGrain->outputImage();
}

// Pictures up to this many pixels (previews) keep the enlarged texture between renders; a
// full-resolution one is rendered once per export, where keeping it would only cost memory.
constexpr double kKeptSizedTexturePixels = 4.0e6;

// Returns the enlarged texture, from the cache when every input that shaped it is unchanged.
// Without a prepared texture the result is empty, which the caller takes as no grain.
img::Image keptTextureSizedToPicture(float scale, float viewportScaleFactor, const img::Image& image,
                                     PipelineStateManager& state) {
  const img::Rect extent = image.extent();
  auto& kept = state.grainTextureSizedCached;
  const img::Image& texture = state.grainTexturePreparedCached;
  if (!texture) return {};
  // The texture is matched by its node, not by its pixels, so a newly decoded one misses even if
  // it looks the same.
  if (kept.image && kept.texture.node() == texture.node() && kept.scale == scale &&
      kept.viewportScaleFactor == viewportScaleFactor && kept.extent == extent)
    return kept.image;
  const img::Image sized = sizedToPicture(texture, scale, viewportScaleFactor, image, state);
  // The limit itself still counts as a preview: 2000 x 2000 is kept, 4000 x 3000 is not.
  if (!sized || extent.width * extent.height > kKeptSizedTexturePixels) return sized;
  // Drawn to pixels here, so that later renders read them instead of enlarging again. If that
  // fails, the undrawn image is returned and the cache stays as it was.
  const img::Image rasterised = state.rasterised(sized, sized.extent(), img::PixelFormat::RGBAf);
  if (!rasterised) return sized;
  kept = {rasterised, texture, scale, viewportScaleFactor, extent};
  return kept.image;
}

}  // namespace

// With strength and size both a quarter of the way up their ranges and factor 1, the radius is 3 ·
// 0.5 · 0.5 = 0.75; with factor 2 it is 0.375, so a reduced preview is blurred in proportion.
// Either value at its minimum gives 0.
float grainBackgroundRadius(double strength, double strengthMin, double strengthMax, double scale, double scaleMin,
                            double scaleMax, float viewportScaleFactor) {
  const double fa = (strength - strengthMin) / (strengthMax - strengthMin);
  const double fs = (scale - scaleMin) / (scaleMax - scaleMin);
  return float(3 * std::pow(fa, 0.5) * std::pow(fs, 0.5) / double(viewportScaleFactor));
}

// The lock is held to the end, covering the file and both caches. A new texture is written out and
// then decoded from the file like an old one, so later renders with the same seed see the same
// 8-bit pixels as the first.
img::Image HelperManager::GetGrainMetalTextureUIimage(float scale, float viewportScaleFactor, const img::Image& image,
                                                     PipelineStateManager& state, bool useSameSeed) {
  std::lock_guard lock(textureFileMutex);
  const std::filesystem::path file = foundation::temporaryDirectory() / "grainTextureHiRes.png";
  if (!useSameSeed) {
    // Both caches must be emptied before anything can fail: the read below runs only when the
    // prepared one is empty, and otherwise the old grain would stay in use.
    state.grainTexturePreparedCached = {};
    state.grainTextureSizedCached = {};
    state.randomNumber = newSeed();
    const img::Image texture = kernelTexture(scale, viewportScaleFactor, image, state.randomNumber, state.isBWFilterApplied);
    std::error_code ec;
    // Removed before the render, so that a failed render leaves no earlier texture to be read
    // back. A file that does not exist is not an error here.
    std::filesystem::remove(file, ec);
    if (ec) diag::log("Ошибка при удалении существующего файла: " + ec.message());
    std::string error;
    const auto bitmap = texture ? state.renderContext().render(texture, texture.extent(), img::PixelFormat::RGBA8, std::nullopt, &error)
                                : std::nullopt;
    if (!bitmap) {
      diag::log("Не удалось создать CGImageDestination для файла.");
    } else if (!img::writeImage(*bitmap, file, img::WriteFormat::PNG, img::Properties::object(), scratchPng(), &error)) {
      diag::log("Не удалось сохранить изображение.");
    }
  }
  // Reached after a new texture was written, and also with the same seed when this state holds no
  // prepared texture yet; the file then supplies it.
  if (!state.grainTexturePreparedCached) {
    std::string error;
    const auto bytes = img::readFileBytes(file, &error);
    if (!bytes) {
      diag::log("Ошибка при чтении файла: " + error);
      diag::log("Не удалось создать UIImage из данных файла.");
    } else if (auto decoded = img::readImage(std::span<const std::uint8_t>(*bytes), &error)) {
      state.grainTexturePreparedCached = img::Image::fromBitmap(decoded->bitmap);
      diag::log("UIImage успешно прочитано с диска.");
    } else {
      diag::log("Не удалось создать UIImage из данных файла.");
    }
  }
  return keptTextureSizedToPicture(scale, viewportScaleFactor, image, state);
}

// Touches neither the file nor the caches and takes no lock. The texture stays a kernel node and
// is not reduced to 8 bits on the way.
img::Image HelperManager::GetGrainMetalTexture(float scale, float viewportScaleFactor, const img::Image& image,
                                               PipelineStateManager& state, bool reuseSeed) {
  if (!reuseSeed) state.randomNumber = newSeed();
  const img::Image texture = kernelTexture(scale, viewportScaleFactor, image, state.randomNumber, state.isBWFilterApplied);
  return sizedToPicture(texture, scale, viewportScaleFactor, image, state);
}

img::Image HelperManager::resizeImage(const img::Image& image, double strength, double strengthMin, double strengthMax,
                                      double scale, double scaleMin, double scaleMax, float viewportScaleFactor,
                                      PipelineStateManager& state) {
  // A strength or size below its minimum makes the root, and so the radius, NaN; the negated test
  // below catches that as well as 0.
  const float radius =
      grainBackgroundRadius(strength, strengthMin, strengthMax, scale, scaleMin, scaleMax, viewportScaleFactor);
  // No blur: the picture itself, without a round trip through a bitmap.
  if (!(radius > 0)) return image;
  // The clamp carries the edge pixels outwards, so the blur does not draw transparency in at the
  // borders. The result reaches beyond the picture, which is why the drawing is limited to
  // image.extent().
  state.affineClampCoreImageResizeImage->setValue("inputImage", image);
  state.blurFilterResizeImage->setValue("inputImage", state.affineClampCoreImageResizeImage->outputImage());
  state.blurFilterResizeImage->setValue("inputRadius", double(radius));
  const img::Image rasterised = state.rasterisedWhereRead(state.blurFilterResizeImage->outputImage(), image.extent());
  return rasterised ? rasterised : image;
}

img::Image HelperManager::ApplyGrainToCIImage(const img::Image& image, bool, const QELToolContainer& container,
                                              PipelineStateManager& state, float viewportScaleFactor) {
  img::Image picture = image;
  // Each GRAIN tool works on the result of the one before. A tool at its default is skipped before
  // the flags are looked at, so a pending request for new grain waits until the strength is
  // changed.
  for (const QELTool& tool : container.qelTools) {
    if (tool.toolName != "GRAIN") continue;
    const bool raw = state.isRAWMode && !state.isVideo;
    const float strength = raw ? tool.rawCurrentValue : tool.currentValue;
    if (strength == (raw ? tool.rawDefaultValue : tool.defaultValue)) continue;
    const float size = tool.currentValue2;
    img::Image texture, background;
    if (state.isVideo) {
      texture = GetGrainMetalTexture(size, 1, picture, state, false);
      background = picture;
    } else {
      diag::log("gr - value non default");
      // The viewport factor is not a trigger, because the texture depends on the full size alone:
      // at size 1, a preview 1000 wide with factor 4 and an export 4000 wide with factor 1 both
      // need 1000 texels.
      const bool regenerate = size != state.grainTextureScaleCached || state.didCropHappenForGrain ||
                              state.wasCropCancelledForGrain || state.wasLookupTapped;
      if (regenerate) {
        state.grainTextureScaleCached = size;
        state.wasLookupTapped = false;
        state.didCropHappenForGrain = false;
        state.wasCropCancelledForGrain = false;
      }
      texture = GetGrainMetalTextureUIimage(size, viewportScaleFactor, picture, state, !regenerate);
      background = resizeImage(picture, strength, tool.minValue, tool.maxValue, size, tool.minValue2, tool.maxValue2,
                               viewportScaleFactor, state);
    }
    if (!texture) continue;  // no texture could be made: the picture goes on without grain
    setAlphaScale(*state.colorMatrix1CoreImageGrain, texture, strength);
    const img::Image t1 = state.colorMatrix1CoreImageGrain->outputImage();
    state.overlayBlendCoreImageGrain->setValue("inputImage", t1);
    state.overlayBlendCoreImageGrain->setValue("inputBackgroundImage", background);
    // Starts from t1, which already carries the strength, not from the plain texture. At strength
    // 0.6 the overlay layer is scaled by 0.6 and this one by a further 0.2.
    setAlphaScale(*state.colorMatrix2CoreImageGrain, t1, double(strength / 3.0f));
    state.darkenBlendCoreImageGrain->setValue("inputImage", state.colorMatrix2CoreImageGrain->outputImage());
    state.darkenBlendCoreImageGrain->setValue("inputBackgroundImage", state.overlayBlendCoreImageGrain->outputImage());
    picture = state.darkenBlendCoreImageGrain->outputImage();
  }
  return picture;
}

// The tapped flag is written only when the category changes: 3 to 5 sets it, 5 to 6 clears it, and
// choosing 5 again leaves it alone. ApplyGrainToCIImage reads it as a reason for new grain.
void HelperManager::UpdateGrainTextureMonoFlag(const std::string& lookupName, PipelineStateManager& state) {
  state.isBWFilterApplied = IsLookupBWCategory(lookupName, state);
  if (state.currentlySelectedFilmCategory != state.previousCategoryId)
    state.wasLookupTapped = (state.currentlySelectedFilmCategory == 3) != (state.previousCategoryId == 3);
  state.previousCategoryId = int(state.currentlySelectedFilmCategory);
}

// The first GRAIN tool decides, even if others follow. A size of exactly 1 gives false, as does a
// state with no tools or no GRAIN among them.
bool HelperManager::DoesGrainHaveNegativeScale(const PipelineStateManager& state) {
  if (!state.qelToolContainer) return false;
  for (const QELTool& tool : state.qelToolContainer->qelTools)
    if (tool.toolName == "GRAIN") return tool.currentValue2 < 1;
  return false;
}

bool HelperManager::DoesGrainHaveNegativeScale() { return DoesGrainHaveNegativeScale(sharedPipelineStateManager()); }

}  // namespace orvane
