/*
 * Delivers an asset's content as file bytes, scaled bitmaps or opened movies, either at once or
 * through the library's async. For a bitmap, fullImage finds the file and decodes it upright,
 * scaledSize picks the size and scaledTo resamples. CachingImageManager puts two stores in front
 * of that for the current version: bitmaps in memory, dropped least recently used first, and JPEG
 * thumbnails on disk. The memory store's lru_, index_ and used_ change together under mutex_,
 * which is not held while decoding.
 */
#include "platform/photos/ImageManager.h"

#include <algorithm>
#include <cmath>

#include "platform/image/Context.h"
#include "platform/image/Filter.h"
#include "platform/image/Image.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/media/FrameGrabber.h"
#include "platform/photos/FileProbe.h"
#include "platform/raw/RawDecoder.h"

namespace photos {
namespace {

img::Bitmap scaledTo(const img::Bitmap& source, int width, int height) {
  // The right size alone is not enough to return early: a bitmap in another format still goes
  // through the filter, at scale 1, to become RGBA8.
  if (source.width() == width && source.height() == height && source.format() == img::PixelFormat::RGBA8)
    return source;
  const auto filter = img::Filter::make("CILanczosScaleTransform");
  filter->setValue("inputImage", img::Image::fromBitmap(source));
  filter->setValue("inputScale", double(height) / source.height());
  // The scale sets the height and the ratio corrects the width: 1000 x 333 to 500 x 167 gives
  // 0.5015 and 0.997, whose product is the 0.5 the width needs.
  filter->setValue("inputAspectRatio", (double(width) / source.width()) / (double(height) / source.height()));
  const img::Image scaled = filter->outputImage();
  const img::Context context;
  const img::Rect extent = scaled.extent();
  // Takes the origin from the filter's extent but forces the requested size, which the extent may
  // miss by a fraction. A failed render gives an empty bitmap, which image and thumbnail test for.
  auto bitmap = context.render(scaled, {extent.x, extent.y, double(width), double(height)});
  return bitmap ? *bitmap : img::Bitmap();
}

// A quarter turn in a track's transform: the frame is shown on its side.
int orientationOfTransform(const media::PreferredTransform& t) {
  if (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0) return 6;   // 90° clockwise
  if (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0) return 8;   // 90° counter-clockwise
  if (t.a == -1 && t.d == -1) return 3;
  return 1;
}

}  // namespace

std::pair<int, int> scaledSize(int width, int height, int targetWidth, int targetHeight, ContentMode mode) {
  if (width <= 0 || height <= 0) return {0, 0};
  if (targetWidth <= 0 || targetHeight <= 0) return {width, height};
  const double sx = double(targetWidth) / width, sy = double(targetHeight) / height;
  // The cap at 1.0 keeps pictures from being enlarged. For 4000 x 3000 and a 400 x 400 target the
  // ratios are 0.1 and 0.133: fit takes the smaller and gives 400 x 300, fill the larger and gives
  // 533 x 400.
  const double scale = std::min(1.0, mode == ContentMode::AspectFit ? std::min(sx, sy) : std::max(sx, sy));
  return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

template <typename Result>
void ImageManager::deliver(bool synchronous, std::function<Result()> work, std::function<void(Result)> handler) {
  if (synchronous) return handler(work());
  // The handler runs inside the job, right after the work. The work holds `this`, so the manager
  // must outlive the job.
  library_->async([work = std::move(work), handler = std::move(handler)] { handler(work()); });
}

void ImageManager::requestImageData(const Asset& asset, const ImageRequestOptions& options,
                                    std::function<void(std::optional<ImageData>)> handler) {
  std::function<std::optional<ImageData>()> work = [this, asset, version = options.version]() -> std::optional<ImageData> {
    const auto file = library_->fileFor(asset, version);
    if (!file) return std::nullopt;
    const auto bytes = img::readFileBytes(file->file, nullptr);
    if (!bytes) return std::nullopt;
    // The bytes go out as stored, so the caller has to apply the orientation.
    return ImageData{*bytes, file->uniformTypeIdentifier, img::orientationOf(*bytes)};
  };
  deliver(options.synchronous, std::move(work), std::move(handler));
}

void ImageManager::requestImage(const Asset& asset, int targetWidth, int targetHeight, ContentMode mode,
                                const ImageRequestOptions& options,
                                std::function<void(std::optional<img::Bitmap>)> handler) {
  std::function<std::optional<img::Bitmap>()> work = [=, this] {
    return image(asset, targetWidth, targetHeight, mode, options.version);
  };
  deliver(options.synchronous, std::move(work), std::move(handler));
}

void ImageManager::requestAVAsset(const Asset& asset, const VideoRequestOptions& options,
                                  std::function<void(std::shared_ptr<media::Asset>)> handler) {
  std::function<std::shared_ptr<media::Asset>()> work = [this, asset, version = options.version] {
    const auto file = asset.mediaType == MediaType::Video ? library_->fileFor(asset, version) : std::nullopt;
    return file ? media::Asset::open(file->file) : nullptr;
  };
  deliver(false, std::move(work), std::move(handler));
}

std::optional<img::Bitmap> ImageManager::fullImage(const Asset& asset, Version version) {
  const auto file = library_->fileFor(asset, version);
  if (!file) return std::nullopt;
  if (asset.mediaType == MediaType::Video) {
    const auto movie = media::Asset::open(file->file);
    const media::Track* track = movie ? movie->firstTrack(media::Track::Type::Video) : nullptr;
    if (!track) return std::nullopt;
    auto frame = media::copyFrameAtTime(*movie, 0);
    if (!frame) return std::nullopt;
    // Scaling to the frame's own size just converts it to RGBA8. The turn comes from the track's
    // transform, expressed as an Exif orientation so that frames and photos share orientedUpright.
    return img::orientedUpright(scaledTo(*frame, frame->width(), frame->height()),
                                orientationOfTransform(track->preferredTransform));
  }
  // A camera RAW file is no picture an image reader takes (or only its sensor data, or a
  // small preview, through the TIFF reader): LibRaw gives the picture.
  if (!rawTypeIdentifierForExtension(file->file.extension().string()).empty())
    return raw::rawPreviewPicture(file->file.string());
  auto decoded = img::readImage(file->file);
  if (!decoded) return std::nullopt;
  return img::orientedUpright(decoded->bitmap, decoded->orientation);
}

std::optional<img::Bitmap> ImageManager::image(const Asset& asset, int targetWidth, int targetHeight, ContentMode mode,
                                               Version version) {
  const auto full = fullImage(asset, version);
  if (!full) return std::nullopt;
  const auto [w, h] = scaledSize(full->width(), full->height(), targetWidth, targetHeight, mode);
  img::Bitmap scaled = scaledTo(*full, w, h);
  if (scaled.empty()) return std::nullopt;
  return scaled;
}

void CachingImageManager::startCachingImages(const std::vector<Asset>& assets, int targetWidth, int targetHeight,
                                             ContentMode mode) {
  // The returned bitmap is dropped; what counts is that image stored it. A later request finds it
  // only with the same target size and mode.
  for (const Asset& asset : assets)
    library().async([=, this] { image(asset, targetWidth, targetHeight, mode, Version::Current); });
}

void CachingImageManager::stopCachingImagesForAllAssets() {
  // Jobs already queued are not cancelled and can fill the cache again; thumbnails on disk stay.
  std::lock_guard lock(mutex_);
  lru_.clear();
  index_.clear();
  used_ = 0;
}

void CachingImageManager::remember(const std::string& key, const img::Bitmap& bitmap) {
  const std::size_t bytes = bitmap.rowBytes() * std::size_t(bitmap.height());
  // Storing it would push out every other entry and then itself. With this test, the loop below
  // stops before it reaches the new entry at the front.
  if (bytes > budget_) return;
  std::lock_guard lock(mutex_);
  // image renders without the lock, so two threads can finish the same key; a second entry would
  // be counted twice.
  if (index_.count(key)) return;
  lru_.emplace_front(key, bitmap);
  index_[key] = lru_.begin();
  used_ += bytes;
  while (used_ > budget_) {
    const auto& [oldKey, old] = lru_.back();
    used_ -= old.rowBytes() * std::size_t(old.height());
    index_.erase(oldKey);
    lru_.pop_back();
  }
}

std::optional<img::Bitmap> CachingImageManager::thumbnail(const Asset& asset) {
  // The revision in the name makes an asset with a new revision miss its old thumbnail, so no file
  // has to be invalidated.
  const std::filesystem::path file = library().root() / "thumbnails" /
                                     (uuidOfAsset(asset.localIdentifier) + "-" + std::to_string(asset.revision) + "-" +
                                      std::to_string(kThumbnailSide) + ".jpg");
  if (auto cached = img::readImage(file)) return cached->bitmap;
  const auto full = fullImage(asset, Version::Current);
  if (!full) return std::nullopt;
  const auto [w, h] = scaledSize(full->width(), full->height(), kThumbnailSide, kThumbnailSide, ContentMode::AspectFit);
  img::Bitmap small = scaledTo(*full, w, h);
  if (small.empty()) return std::nullopt;
  // Written whole under a temporary name, so a reader never sees half a thumbnail.
  img::WriteOptions quality;
  quality.quality = 0.85;
  // The result is not checked: the bitmap is good to return even if the write failed, and the next
  // call then renders it again.
  img::writeImage(small, file, img::WriteFormat::JPEG, img::Properties::object(), quality);
  return small;
}

std::optional<img::Bitmap> CachingImageManager::image(const Asset& asset, int targetWidth, int targetHeight,
                                                      ContentMode mode, Version version) {
  if (version != Version::Current) return ImageManager::image(asset, targetWidth, targetHeight, mode, version);
  // A new revision changes the key, so older entries are no longer found and age out at the back
  // of the list.
  const std::string key = asset.localIdentifier + "#" + std::to_string(asset.revision) + "#" +
                          std::to_string(targetWidth) + "x" + std::to_string(targetHeight) + "#" +
                          std::to_string(int(mode));
  {
    std::lock_guard lock(mutex_);
    if (const auto it = index_.find(key); it != index_.end()) {
      // splice moves the node to the front without invalidating the iterator that index_ holds.
      lru_.splice(lru_.begin(), lru_, it->second);
      return it->second->second;
    }
  }
  // The thumbnail serves when the answer is no larger than it.
  const auto [w, h] = scaledSize(asset.pixelWidth, asset.pixelHeight, targetWidth, targetHeight, mode);
  std::optional<img::Bitmap> result;
  if (std::max(w, h) <= kThumbnailSide) {
    if (const auto small = thumbnail(asset)) {
      const auto [tw, th] = scaledSize(small->width(), small->height(), targetWidth, targetHeight, mode);
      result = scaledTo(*small, tw, th);
    }
  }
  if (!result) result = ImageManager::image(asset, targetWidth, targetHeight, mode, version);
  if (!result || result->empty()) return std::nullopt;
  // Failures have returned above, so they are not cached and the next request tries again.
  remember(key, *result);
  return result;
}

}  // namespace photos
