#pragma once
// How large a photo may be: the pixel budget from the device's memory and system
// version, proportional resizing, the aspect fit used for the viewport, the viewport
// geometry of the phone and tablet layouts, and the ratio between the full-size picture
// and the one being rendered. The single-precision steps are deliberate: they decide
// the last pixel of a fitted size and must stay as they are.
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device/DeviceFacts.h"
#include "platform/image/Bitmap.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

namespace orvane {

class PipelineStateManager;

// The budget in pixels, or none, for a system version and physical memory in bytes.
std::optional<double> pixelBudget(const std::string& systemVersion, std::uint64_t physicalMemoryBytes);

class ImageProcessingManager {
 public:
  // The image itself, or a copy scaled down to the budget.
  img::Bitmap checkMaxSize(const img::Bitmap& image) const;
  std::uint64_t getPhysicalMemoryValue() const { return device::physicalMemory(); }
  static img::Size getNewSize(img::Size size, float pixels);
  // The size an image of `image` is redrawn at for `target`: filling it.
  static img::Size redrawSize(img::Size image, img::Size target);
  // The image redrawn (filling) at `size` on a transparent canvas.
  static img::Bitmap imageWithImageScaledToSize(const img::Bitmap& image, img::Size size);
  static img::Size imageWithImageScaledToSizeFixed(const img::Bitmap& image, img::Size target);
  static img::Size imageWithRectScaledToSizeFixed(const img::Rect& rect, img::Size target);
  static img::Size aspectFit(img::Size size, img::Size target);

  // Dust textures (defined with the dust stage): one of the 20 names, never the same
  // twice in a row; and a texture's centred cut in the picture's proportions, stretched
  // over a W x H canvas (nothing for a zero side or an empty texture).
  std::string GetRandomDustTextureName();
  img::Image GetTextureNoLargeImage(double divisor, img::Size pictureSize, const img::Bitmap& texture) const;

 private:
  std::mutex dustMutex_;
  int lastDustIndex_ = -1;
};

ImageProcessingManager& sharedImageProcessingManager();

// The screen scale the viewport is sized with: the native one, or the nominal one on a
// viewport type 2 device below system 12.0.
float viewportScreenScale(const device::Screen& screen, int viewportDeviceType);

// Phone layout: a 3:4 portrait viewport as wide as the screen; sets viewportSize,
// hiresToViewPortScale, newSizeToScaleToForViewport and the viewport copy
// unprocessedImage from `source` (the capped full-size picture).
void preparePhoneViewport(PipelineStateManager& state, const img::Bitmap& source, const device::Screen& screen,
                          int viewportDeviceType);
// preparePhoneViewport with the viewport copy drawn on a thread of its own, for a render
// that reads only the copy's size (a full-resolution one) while `source` may still be
// decoding: the sizes are set at once and unprocessedImage is handed out straight away,
// its rows waiting, when read, until the copy is drawn. The future ends with the drawing.
std::future<void> preparePhoneViewportAlongside(PipelineStateManager& state, const img::Bitmap& source,
                                                const device::Screen& screen, int viewportDeviceType);
// Tablet layout: the viewport view's bounds in points times the screen scale. Returns
// false (and changes only viewportSize) when a side is not positive.
bool prepareTabletViewport(PipelineStateManager& state, img::Size viewBoundsPoints, const device::Screen& screen,
                           int viewportDeviceType);

namespace HelperManager {
float GetHiResToViewportScale(img::Size fullSize, img::Size viewportSize);
}

}  // namespace orvane
