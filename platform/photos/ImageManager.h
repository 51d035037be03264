#pragma once
// Requests for the pictures and movies of library assets: the data of a version, a
// bitmap for a target size, or a media asset for a video. Synchronous requests answer
// on the caller's thread before returning; the others on the library's request queue.
// Everything is local, so "network access allowed" changes nothing.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/media/Asset.h"
#include "platform/photos/PhotoLibrary.h"

namespace photos {

enum class DeliveryMode { Opportunistic, HighQualityFormat, FastFormat };
enum class ResizeMode { None, Fast, Exact };
enum class ContentMode { AspectFit, AspectFill };

struct ImageRequestOptions {
  Version version = Version::Current;
  DeliveryMode deliveryMode = DeliveryMode::HighQualityFormat;
  ResizeMode resizeMode = ResizeMode::Fast;
  bool synchronous = false;
  bool networkAccessAllowed = false;
};

struct VideoRequestOptions {
  Version version = Version::Current;
  DeliveryMode deliveryMode = DeliveryMode::HighQualityFormat;
  bool networkAccessAllowed = false;
};

struct ImageData {
  std::vector<std::uint8_t> data;
  std::string uniformTypeIdentifier;
  int orientation = 1;
};

// The size a picture of `width` x `height` takes in `target`: within it (fit) or
// covering it (fill), keeping its proportions and never larger than the picture.
std::pair<int, int> scaledSize(int width, int height, int targetWidth, int targetHeight, ContentMode mode);

class ImageManager {
 public:
  explicit ImageManager(std::shared_ptr<Library> library) : library_(std::move(library)) {}
  virtual ~ImageManager() = default;

  void requestImageData(const Asset& asset, const ImageRequestOptions& options,
                        std::function<void(std::optional<ImageData>)> handler);
  // An upright bitmap (RGBA8, sRGB) scaled to `targetWidth` x `targetHeight` per `mode`.
  void requestImage(const Asset& asset, int targetWidth, int targetHeight, ContentMode mode,
                    const ImageRequestOptions& options, std::function<void(std::optional<img::Bitmap>)> handler);
  void requestAVAsset(const Asset& asset, const VideoRequestOptions& options,
                      std::function<void(std::shared_ptr<media::Asset>)> handler);

 protected:
  virtual std::optional<img::Bitmap> image(const Asset& asset, int targetWidth, int targetHeight, ContentMode mode,
                                           Version version);
  // The whole version, upright: the decoded picture or a video's first frame.
  std::optional<img::Bitmap> fullImage(const Asset& asset, Version version);
  Library& library() { return *library_; }

 private:
  template <typename Result>
  void deliver(bool synchronous, std::function<Result()> work, std::function<void(Result)> handler);

  std::shared_ptr<Library> library_;
};

// Keeps what it has made: scaled bitmaps in memory (least recently used first out) and,
// per asset and edit, a thumbnail file of at most kThumbnailSide on its long side that
// later requests up to that size scale from instead of decoding the original. An edit
// of the asset invalidates both (the key holds the asset's revision).
class CachingImageManager : public ImageManager {
 public:
  static constexpr int kThumbnailSide = 1024;

  explicit CachingImageManager(std::shared_ptr<Library> library, std::size_t memoryBudgetBytes = 256u << 20)
      : ImageManager(std::move(library)), budget_(memoryBudgetBytes) {}

  // Makes the images of these assets ahead of the requests that will follow.
  void startCachingImages(const std::vector<Asset>& assets, int targetWidth, int targetHeight, ContentMode mode);
  void stopCachingImagesForAllAssets();

 protected:
  std::optional<img::Bitmap> image(const Asset& asset, int targetWidth, int targetHeight, ContentMode mode,
                                   Version version) override;

 private:
  std::optional<img::Bitmap> thumbnail(const Asset& asset);
  void remember(const std::string& key, const img::Bitmap& bitmap);

  std::size_t budget_, used_ = 0;
  std::mutex mutex_;
  std::list<std::pair<std::string, img::Bitmap>> lru_;
  std::unordered_map<std::string, std::list<std::pair<std::string, img::Bitmap>>::iterator> index_;
};

}  // namespace photos
