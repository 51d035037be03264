/*
 * Works out the sizes at which pictures are held and shown, and draws the reduced copies. A large
 * picture is first brought under a pixel budget that depends on system version and memory;
 * viewport copies are then fitted by aspectFit and drawn by imageWithImageScaledToSize. The two
 * treat a target differently: aspectFit stays inside it, while redrawSize covers it and may exceed
 * it on one side. The viewport functions store their results in PipelineStateManager, and
 * viewportSize has to be set before any fitting, since the fit reads it.
 */
#include "pipeline/ImageSizing.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "pipeline/CropGeometry.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/diag/Log.h"
#include "platform/foundation/Config.h"
#include "platform/image/Canvas.h"

namespace orvane {
namespace {

double trunc(double x) { return std::trunc(x); }

}  // namespace

// Gives the largest number of pixels to keep, or nothing when there is no limit. The order of the
// tests matters: 2 to 4 GB are limited on every version from 14.0, while 6 GB and more are limited
// only below 15.0.
std::optional<double> pixelBudget(const std::string& systemVersion, std::uint64_t physicalMemoryBytes) {
  // Whole gigabytes as the memory size is advertised: bytes / 1000³, rounded half away from zero.
  const float gigabytes = float(double(physicalMemoryBytes) / 1000.0 / 1000.0 / 1000.0);
  // Rounding absorbs the gap between binary and decimal sizes: 4 GiB is 4,294,967,296 bytes, or
  // 4.29, and counts as 4.
  const long m = std::lround(gigabytes);
  if (foundation::compareVersions(systemVersion, "14.0") < 0) return std::nullopt;
  if (m == 2 || m == 3) return 35'000'000.0;
  if (m == 4) return 40'000'000.0;
  const bool below15 = foundation::compareVersions(systemVersion, "15.0") < 0;
  if (below15 && m >= 6) return 40'000'000.0;
  return std::nullopt;
}

// Returns the image untouched when there is no budget or when it meets the budget exactly; only a
// larger one is redrawn.
img::Bitmap ImageProcessingManager::checkMaxSize(const img::Bitmap& image) const {
  const auto budget = pixelBudget(device::systemVersion(), getPhysicalMemoryValue());
  const double pixels = double(image.width()) * double(image.height());
  if (!budget || pixels <= *budget) return image;
  const img::Size size = getNewSize({double(image.width()), double(image.height())}, float(*budget));
  return imageWithImageScaledToSize(image, size);
}

// Scales both sides by the root of the area ratio, which keeps the proportions. For 8000 x 6000
// and 40,000,000 pixels the factor is 0.91287, giving 7302 x 5477; truncating rather than rounding
// keeps the product within the budget.
img::Size ImageProcessingManager::getNewSize(img::Size size, float pixels) {
  const double d = std::sqrt(double(pixels) / (size.width * size.height));
  return {trunc(size.width * d), trunc(size.height * d)};
}

// Divides by the smaller ratio, so the result covers the target and keeps the picture's
// proportions. For 4000 x 3000 and a target of 1000 x 1000 the ratios are 4 and 3, and the result
// is 1333 x 1000. A target without area gives an empty size.
img::Size ImageProcessingManager::redrawSize(img::Size image, img::Size target) {
  if (!(target.width > 0) || !(target.height > 0)) return {};
  const float rw = float(image.width / target.width);
  const float rh = float(image.height / target.height);
  const float r = rw <= rh ? rw : rh;
  return {trunc(image.width / double(r)), trunc(image.height / double(r))};
}

namespace {

// The size and format of `image` redrawn at `size`; nothing when it would have no pixels.
struct RedrawnShape {
  double width, height;
  img::PixelFormat format;
};
// Shared by the drawing itself and by preparePhoneViewportAlongside, which must allocate a bitmap
// of the same shape before anything is drawn. Float pictures stay float; every other format
// becomes RGBA8.
std::optional<RedrawnShape> redrawnShape(const img::Bitmap& image, img::Size size) {
  if (image.empty()) return std::nullopt;
  const auto [width, height] =
      ImageProcessingManager::redrawSize({double(image.width()), double(image.height())}, size);
  if (!(width >= 1) || !(height >= 1)) return std::nullopt;
  return RedrawnShape{width, height,
                      image.format() == img::PixelFormat::RGBAf ? img::PixelFormat::RGBAf : img::PixelFormat::RGBA8};
}

}  // namespace

// The size is a box to cover, not the exact result: redrawnShape settles the final dimensions. An
// empty image, or a shape under one pixel, gives an empty bitmap.
img::Bitmap ImageProcessingManager::imageWithImageScaledToSize(const img::Bitmap& image, img::Size size) {
  const auto shape = redrawnShape(image, size);
  if (!shape) return {};
  img::Canvas canvas({shape->width, shape->height}, 1, image.colorSpace());
  canvas.drawBitmap(image, {0, 0, shape->width, shape->height});
  return canvas.makeBitmap(shape->format);
}

img::Size ImageProcessingManager::aspectFit(img::Size size, img::Size target) {
  // Sizes stay in double, every ratio is narrowed to single precision, and each size is
  // truncated as it is made: that is what makes a 4000 x 3000 photo 1169 pixels wide in
  // a 1170-pixel viewport.
  const double w = size.width, h = size.height, tw = target.width, th = target.height;
  if (!(w > 0) || !(h > 0) || !(tw > 0) || !(th > 0)) return {};
  const auto ratio = [](double a, double b) { return double(float(a / b)); };
  // Smaller pictures are enlarged as well: 500 x 400 in 1000 x 1000 becomes 1000 x 800.
  const double w1 = w < tw ? w * ratio(tw, w) : w / ratio(w, tw);
  const double h1 = h < th ? h * ratio(th, h) : h / ratio(h, th);
  double width, height;
  // The longer side is fitted first and the other derived from it, which can still overshoot, so
  // both are checked afterwards. For 4000 x 3000 in 1000 x 500 this gives 1000 x 749, as the
  // single-precision ratio lies just above 4/3; the height check then divides by 1.498 and leaves
  // 667 x 500.
  if (w < h) {
    height = trunc(h1);
    width = trunc(height / ratio(h, w));
  } else {
    width = trunc(w1);
    height = trunc(width / ratio(w, h));
  }
  if (width > tw) {
    height = trunc(height / ratio(width, tw));
    width = trunc(tw);
  }
  if (height > th) {
    width = trunc(width / ratio(height, th));
    height = trunc(th);
  }
  return {width, height};
}

// Only computes the size; nothing is drawn, despite the name.
img::Size ImageProcessingManager::imageWithImageScaledToSizeFixed(const img::Bitmap& image, img::Size target) {
  return aspectFit({double(image.width()), double(image.height())}, target);
}

img::Size ImageProcessingManager::imageWithRectScaledToSizeFixed(const img::Rect& rect, img::Size target) {
  return aspectFit(rect.size(), target);
}

ImageProcessingManager& sharedImageProcessingManager() {
  static ImageProcessingManager manager;
  return manager;
}

// The nominal scale is used only for device type 2 on systems before 12.0; every other case takes
// the native scale.
float viewportScreenScale(const device::Screen& screen, int viewportDeviceType) {
  const bool nominal = viewportDeviceType == 2 && foundation::compareVersions(device::systemVersion(), "12.0") < 0;
  return float(nominal ? screen.scale : screen.nativeScale);
}

namespace {

void setPhoneViewportSizes(PipelineStateManager& state, const img::Bitmap& source, const device::Screen& screen,
                           int viewportDeviceType) {
  const float s = viewportScreenScale(screen, viewportDeviceType);
  // The viewport is three wide by four high, with the height cut to whole points before scaling:
  // 390 points at scale 3 give 1170 x 1560.
  state.viewportSize = {screen.widthPoints * s, s * std::trunc(screen.widthPoints * 4 / 3)};
  state.hiresToViewPortScale = source.width() > 0 ? state.viewportSize.width / source.width() : 0;
  state.newSizeToScaleToForViewport =
      ImageProcessingManager::imageWithImageScaledToSizeFixed(source, state.viewportSize);
}

}  // namespace

void preparePhoneViewport(PipelineStateManager& state, const img::Bitmap& source, const device::Screen& screen,
                          int viewportDeviceType) {
  setPhoneViewportSizes(state, source, screen, viewportDeviceType);
  state.unprocessedImage =
      ImageProcessingManager::imageWithImageScaledToSize(source, state.newSizeToScaleToForViewport);
}

// Sizes and unprocessedImage are set when this returns; only the pixels follow later. The worker
// captures its own values and never touches the state. The future comes from std::async, so
// destroying it waits for the drawing, and the caller has to keep it to gain any overlap.
std::future<void> preparePhoneViewportAlongside(PipelineStateManager& state, const img::Bitmap& source,
                                                const device::Screen& screen, int viewportDeviceType) {
  setPhoneViewportSizes(state, source, screen, viewportDeviceType);
  const img::Size size = state.newSizeToScaleToForViewport;
  // The bitmap the copy will be drawn into, handed out before it is drawn.
  const auto shape = redrawnShape(source, size);
  img::Bitmap copy = shape
                         ? img::Bitmap::make(int(shape->width), int(shape->height), shape->format, source.colorSpace())
                         : img::Bitmap();
  // With no bitmap to hand out, the copy is made at once. The returned future is then empty, so
  // valid() must be checked before waiting on it.
  if (copy.empty()) {
    state.unprocessedImage = ImageProcessingManager::imageWithImageScaledToSize(source, size);
    return {};
  }
  auto arrival = std::make_shared<img::RowArrival>(copy.height());
  state.unprocessedImage = img::Bitmap::arriving(copy, arrival);
  return std::async(std::launch::async, [source, size, copy, arrival]() mutable {
    // Waits for the whole source first: drawn while it decodes, the copy's tiles would
    // hold the render's worker threads waiting for rows far down the picture.
    static_cast<void>(source.data());
    const img::Bitmap drawn = ImageProcessingManager::imageWithImageScaledToSize(source, size);
    // The size check guards the memcpy against a failed, empty drawing. Rows are copied one by one
    // because the two bitmaps may pad their rows differently.
    if (drawn.width() == copy.width() && drawn.height() == copy.height()) {
      const std::size_t bytes = std::size_t(copy.width()) * img::bytesPerPixel(copy.format());
      for (int y = 0; y < copy.height(); ++y) std::memcpy(copy.row(y), drawn.row(y), bytes);
    }
    arrival->complete();  // a failed drawing leaves the copy transparent, as the plain one would be empty
  });
}

// On false the new viewportSize has already been stored, but the fitted size, the copy and the
// dust switch are unchanged.
bool prepareTabletViewport(PipelineStateManager& state, img::Size viewBoundsPoints, const device::Screen& screen,
                           int viewportDeviceType) {
  const float s = viewportScreenScale(screen, viewportDeviceType);
  state.viewportSize = {viewBoundsPoints.width * s, viewBoundsPoints.height * s};
  if (!(state.viewportSize.width > 0) || !(state.viewportSize.height > 0)) return false;
  state.viewPortSizeChangedDustSwitch = true;
  refitViewportCopy(state);
  char line[160];
  std::snprintf(line, sizeof line, "pipelineStateManager.newSizeToScaleToForViewport - %f x %f",
                state.newSizeToScaleToForViewport.width, state.newSizeToScaleToForViewport.height);
  diag::log(line);
  return true;
}

void refitViewportCopy(PipelineStateManager& state) {
  // The source is the large picture as the crop tool cuts it, drawn straight at the
  // fitted size rather than cropped at full size first.
  const CropGeometry crop = cropGeometryOf(state);
  const img::Bitmap& large = state.unprocessedImageLarge;
  const img::Size source = croppedSize(crop, {double(large.width()), double(large.height())});
  state.newSizeToScaleToForViewport = ImageProcessingManager::aspectFit(source, state.viewportSize);
  // Measured against the cropped width, not that of the large picture: a crop 3000 wide shown at
  // 750 gives 0.25. A source without width gives 0 instead of a division by zero.
  state.hiresToViewPortScale = source.width > 0 ? state.newSizeToScaleToForViewport.width / source.width : 0;
  state.unprocessedImage = croppedCopy(crop, large, state.newSizeToScaleToForViewport);
}

// Runs the other way from hiresToViewPortScale: 4000 x 3000 in a viewport of 1000 x 750 gives 4,
// not 0.25. The longer side of the full picture decides, and a square one uses the height. The
// viewport side used must not be zero.
float HelperManager::GetHiResToViewportScale(img::Size fullSize, img::Size viewportSize) {
  return float(fullSize.height < fullSize.width ? fullSize.width / viewportSize.width
                                                : fullSize.height / viewportSize.height);
}

}  // namespace orvane
