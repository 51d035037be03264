#pragma once
// Small pictures of the current photo (or a video's first frame) through every film, so
// that the film strip shows each film's look before it is tapped. They are made once per
// picture on threads of their own, never on the render queue and without the session's
// shared filter objects, so the editor keeps rendering while they are made; a new
// picture replaces the job (and its thumbnails) of the last.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/media/Asset.h"

namespace orvane {

class FilmThumbnails {
 public:
  // Called on a worker thread as each thumbnail is ready (RGBA8, sRGB).
  using Ready = std::function<void(std::uint64_t job, const std::string& lookupName, const img::Bitmap& thumbnail)>;

  explicit FilmThumbnails(Ready ready = {});
  ~FilmThumbnails();  // stops the job and waits for its threads
  FilmThumbnails(const FilmThumbnails&) = delete;
  FilmThumbnails& operator=(const FilmThumbnails&) = delete;

  // Starts thumbnails of `picture` (scaled to fill width x height, centred) for each
  // look-up image named; answers the job's number.
  std::uint64_t make(img::Bitmap picture, std::vector<std::string> lookupNames, int width, int height);
  // The same for a movie: its first frame, turned upright as the movie is shown.
  std::uint64_t makeForMovie(std::shared_ptr<media::Asset> movie, std::vector<std::string> lookupNames, int width,
                             int height);
  void cancel();

  std::uint64_t job() const { return job_.load(); }
  std::optional<img::Bitmap> thumbnail(const std::string& lookupName) const;
  // Every thumbnail of the current job is made (or it failed).
  bool finished() const;
  void waitUntilFinished() const;
  const std::string& failure() const { return failure_; }

  // The first frame of `movie` as RGBA8, turned upright; empty (and `error`) without one.
  static img::Bitmap firstFrameUpright(const media::Asset& movie, std::string* error = nullptr);
  // `picture` scaled to fill width x height, centred, as RGBA8 sRGB.
  static img::Bitmap filled(const img::Bitmap& picture, int width, int height);
  // `small` through the film of look-up image `lookupName` at full strength; empty when
  // the image cannot be read.
  static img::Bitmap throughFilm(const img::Bitmap& small, const std::string& lookupName);

 private:
  using Source = std::function<img::Bitmap(std::string*)>;
  std::uint64_t start(Source source, std::vector<std::string> lookupNames, int width, int height);
  void run(std::uint64_t job, const Source& source, const std::vector<std::string>& names, int width, int height);
  void stop();

  Ready ready_;
  std::atomic<std::uint64_t> job_{0};
  std::thread worker_;
  mutable std::mutex mutex_;
  mutable std::condition_variable done_;
  std::map<std::string, img::Bitmap> thumbnails_;
  bool finished_ = true;
  std::string failure_;
};

}  // namespace orvane
