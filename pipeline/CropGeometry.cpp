/*
 * Turns a stored crop into one affine transform and applies it in three ways: as a lazily computed
 * image, as a bitmap in the source's format, and as a copy drawn at a requested size. All three go
 * through cropTransform, so they agree on where the crop lies. The picture functions test
 * wasImageCroppedOrRotated before they use the other fields.
 */
#include "pipeline/CropGeometry.h"

#include <cmath>

#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/image/Canvas.h"

namespace orvane {
img::AffineTransform cropTransform(const CropGeometry& crop) {
  img::Point d = crop.drawAtPointProperty;
  const bool plain = crop.angleProperty == 0 && crop.angleScaleProperty == 1;
  // A corner at (10.4, 20.6) becomes (10, 21), so the source point (10, 21) lands exactly on the
  // origin.
  if (plain) d = {std::round(d.x), std::round(d.y)};
  img::AffineTransform t = img::AffineTransform::translation(-d.x, -d.y);
  if (plain) return t;
  return t.then(img::AffineTransform::rotation(-double(crop.angleProperty)))
      .then(img::AffineTransform::scale(crop.angleScaleProperty, crop.angleScaleProperty));
}

img::Size croppedSize(const CropGeometry& crop, img::Size source) {
  return crop.wasImageCroppedOrRotated ? crop.rectSizeProperty : source;
}

img::Image cropImage(const CropGeometry& crop, const img::Image& source) {
  if (!crop.wasImageCroppedOrRotated || !source) return source;
  const img::Size size = crop.rectSizeProperty;
  // Clamping comes first so that a turned frame finds colour outside the source; the final crop
  // cuts the endless extent back to the crop's size.
  return source.clampedToExtent().transformed(cropTransform(crop)).cropped({0, 0, size.width, size.height});
}

img::Bitmap cropImage(const CropGeometry& crop, const img::Bitmap& source, const img::Context& context) {
  if (!crop.wasImageCroppedOrRotated || source.empty()) return source;
  const img::Image cropped = cropImage(crop, img::Image::fromBitmap(source));
  const auto bitmap = context.render(cropped, cropped.extent(), source.format(), source.colorSpace());
  return bitmap ? *bitmap : img::Bitmap();
}

img::Bitmap croppedCopy(const CropGeometry& crop, const img::Bitmap& source, img::Size size) {
  if (!crop.wasImageCroppedOrRotated) return ImageProcessingManager::imageWithImageScaledToSize(source, size);
  const img::Size drawn = ImageProcessingManager::redrawSize(crop.rectSizeProperty, size);
  if (source.empty() || !(drawn.width >= 1) || !(drawn.height >= 1)) return {};
  img::Canvas canvas(drawn, 1, source.colorSpace());
  // The crop's own transform comes first, then the reduction: a 3000 x 2000 crop drawn at 300 x
  // 200 is scaled by 0.1 on both axes.
  const img::AffineTransform toCanvas = cropTransform(crop).then(img::AffineTransform::scale(
      drawn.width / crop.rectSizeProperty.width, drawn.height / crop.rectSizeProperty.height));
  canvas.drawImage(img::Image::fromBitmap(source), toCanvas);
  return canvas.makeBitmap(source.format() == img::PixelFormat::RGBAf ? img::PixelFormat::RGBAf
                                                                       : img::PixelFormat::RGBA8);
}

CropGeometry cropGeometryOf(const PipelineStateManager& state) {
  return state.cropRotateView ? state.cropRotateView->cropGeometry() : CropGeometry{};
}

}  // namespace orvane
