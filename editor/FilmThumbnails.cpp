/*
 * Makes one small picture per film on background threads. Each request becomes a job: start() ends
 * the previous one, numbers the new one and launches a worker whose run() obtains the picture,
 * shrinks it once and shares that small picture among a few threads, each taking the next film
 * name. Results go into a map under the mutex, from which thumbnail() reads them, and to the ready
 * callback. A job goes on only while job_ still equals its number, so raising job_ is how it is
 * told to end.
 */
#include "editor/FilmThumbnails.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "editor/VideoPreview.h"
#include "pipeline/ColorCube.h"
#include "platform/foundation/Bundle.h"
#include "platform/image/Context.h"
#include "platform/image/Filter.h"
#include "platform/image/io/ImageFile.h"
#include "platform/media/FrameGrabber.h"

namespace orvane {
namespace {

constexpr int kCubeDimension = 64;  // as the film stage converts its tables

// Threads making thumbnails at once: enough to be quick, few enough to leave the
// editor's renders their processors.
int thumbnailThreads() {
  // hardware_concurrency() may answer 0 when the count is unknown. Half the processors, within 1
  // to 4: 2 give 1 thread, 6 give 3, 16 give 4.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return int(std::clamp(processors / 2, 1u, 4u));
}

// The EXIF orientation that shows a picture turned clockwise by `turns` quarters.
int orientationForTurns(int turns) {
  static constexpr int orientations[] = {1, 6, 3, 8};
  // C++ keeps the sign in %, so the added 4 brings negative turns into range: -1 becomes 3, which
  // is orientation 8.
  return orientations[((turns % 4) + 4) % 4];
}

}  // namespace

FilmThumbnails::FilmThumbnails(Ready ready) : ready_(std::move(ready)) {}

FilmThumbnails::~FilmThumbnails() { stop(); }

void FilmThumbnails::stop() {
  ++job_;  // the running job sees it is no longer current and ends
  // The join waits for the step in progress, such as decoding a frame, because job_ is only looked
  // at between films. Once it returns, no thread of the old job touches the members, and worker_
  // may be assigned again.
  if (worker_.joinable()) worker_.join();
}

void FilmThumbnails::cancel() {
  stop();
  std::lock_guard lock(mutex_);
  thumbnails_.clear();
  // The ended job leaves finished_ alone, so it is set here; otherwise waitUntilFinished() would
  // never return.
  finished_ = true;
  done_.notify_all();
}

std::uint64_t FilmThumbnails::make(img::Bitmap picture, std::vector<std::string> lookupNames, int width, int height) {
  return start([picture = std::move(picture)](std::string* error) {
    // This runs on the worker, so an empty picture shows up in failure() and not in what make()
    // returns.
    if (picture.empty() && error) *error = "there is no picture";
    return picture;
  }, std::move(lookupNames), width, height);
}

std::uint64_t FilmThumbnails::makeForMovie(std::shared_ptr<media::Asset> movie, std::vector<std::string> lookupNames,
                                           int width, int height) {
  return start([movie = std::move(movie)](std::string* error) {
    if (!movie) {
      if (error) *error = "there is no movie";
      return img::Bitmap();
    }
    return firstFrameUpright(*movie, error);
  }, std::move(lookupNames), width, height);
}

std::uint64_t FilmThumbnails::start(Source source, std::vector<std::string> lookupNames, int width, int height) {
  stop();
  // stop() has already raised job_ once, so numbers go up by two: the first job is 2, the next 4.
  const std::uint64_t job = ++job_;
  {
    // Reset before the worker exists, so that a wait straight after make() cannot return on the
    // last job's finished_.
    std::lock_guard lock(mutex_);
    thumbnails_.clear();
    failure_.clear();
    finished_ = false;
  }
  // The identity ("None" in every category) and any film listed twice are made once.
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (std::string& name : lookupNames)
    if (seen.insert(name).second) names.push_back(std::move(name));
  worker_ = std::thread([this, job, source = std::move(source), names = std::move(names), width, height] {
    run(job, source, names, width, height);
  });
  return job;
}

void FilmThumbnails::run(std::uint64_t job, const Source& source, const std::vector<std::string>& names, int width,
                         int height) {
  const auto finish = [&](const std::string& failure) {
    std::lock_guard lock(mutex_);
    // A job that was replaced or cancelled must not mark its successor's state as finished.
    if (job_ != job) return;
    failure_ = failure;
    finished_ = true;
    done_.notify_all();
  };
  std::string error;
  const img::Bitmap picture = source(&error);
  const img::Bitmap small = picture.empty() ? img::Bitmap() : filled(picture, width, height);
  // The source's own reason wins; without one, it was the scaling that gave nothing.
  if (small.empty()) return finish(error.empty() ? "the picture cannot be scaled" : error);

  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic next++ hands each index to exactly one thread, so no film is made twice and a
    // slow film holds up only its own thread.
    for (std::size_t i; (i = next++) < names.size() && job_ == job;) {
      const img::Bitmap thumbnail = throughFilm(small, names[i]);
      // A film that cannot be made is left out without failing the job: it gets no callback, and
      // thumbnail() stays empty for it.
      if (thumbnail.empty()) continue;
      {
        std::lock_guard lock(mutex_);
        // The job may have ended while this film was being made, so its number is checked again
        // before storing.
        if (job_ != job) return;
        thumbnails_[names[i]] = thumbnail;
      }
      // Called without the mutex, so the callback may use thumbnail(). It must not start or cancel
      // a job: stop() would wait for the very thread it runs on.
      if (ready_) ready_(job, names[i], thumbnail);
    }
  };
  std::vector<std::thread> helpers;
  // Counting starts at 1 because the worker itself does a share below: 4 threads mean 3 helpers.
  for (int t = 1; t < thumbnailThreads(); ++t) helpers.emplace_back(work);
  work();
  // The helpers use this function's locals by reference, so they must end before it returns, and
  // before finished_ is set.
  for (std::thread& t : helpers) t.join();
  finish({});
}

std::optional<img::Bitmap> FilmThumbnails::thumbnail(const std::string& lookupName) const {
  std::lock_guard lock(mutex_);
  const auto it = thumbnails_.find(lookupName);
  if (it == thumbnails_.end()) return std::nullopt;
  return it->second;
}

bool FilmThumbnails::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void FilmThumbnails::waitUntilFinished() const {
  std::unique_lock lock(mutex_);
  // Returns at once when no job was ever started, since finished_ begins as true.
  done_.wait(lock, [this] { return finished_; });
}

img::Bitmap FilmThumbnails::firstFrameUpright(const media::Asset& movie, std::string* error) {
  const media::Track* track = movie.firstTrack(media::Track::Type::Video);
  if (!track) {
    if (error) *error = "the movie has no video track";
    return {};
  }
  const auto frame = media::copyFrameAtTime(movie, 0, error);
  if (!frame || frame->empty()) return {};
  // Pixel buffers are blue first; thumbnails are RGBA.
  img::Bitmap rgba = img::Bitmap::makeForOverwrite(frame->width(), frame->height(), img::PixelFormat::RGBA8);
  for (int y = 0; y < frame->height(); ++y) {
    const std::uint8_t* from = frame->row(y);
    std::uint8_t* to = rgba.row(y);
    // Swaps the first and third bytes and keeps alpha: 10, 20, 30, 255 becomes 30, 20, 10, 255.
    for (int x = 0; x < frame->width(); ++x, from += 4, to += 4) to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = from[3];
  }
  return img::orientedUpright(rgba, orientationForTurns(VideoPreview::quarterTurnsOf(track->preferredTransform)));
}

img::Bitmap FilmThumbnails::filled(const img::Bitmap& picture, int width, int height) {
  if (picture.empty() || width <= 0 || height <= 0) return {};
  // Scaled in linear light, so that small bright detail keeps its weight.
  const img::Context context({img::WorkingSpace::LinearSRGB, img::WorkingFormat::RGBAf, img::ColorSpace::SRGB});
  // The larger ratio covers both sides: 400x300 into 100x100 takes 1/3, not 1/4, giving about
  // 133x100, of which the cut drops some 17 pixels at the left.
  const double scale = std::max(double(width) / picture.width(), double(height) / picture.height());
  auto lanczos = img::Filter::make("CILanczosScaleTransform");
  lanczos->setValue("inputImage", img::Image::fromBitmap(picture));
  lanczos->setValue("inputScale", scale);
  lanczos->setValue("inputAspectRatio", 1.0);
  const img::Image scaled = lanczos->outputImage();
  const img::Rect e = scaled.extent();
  const img::Rect cut{std::round(e.x + (e.width - width) / 2), std::round(e.y + (e.height - height) / 2), double(width),
                      double(height)};
  const auto bitmap = context.render(scaled, cut, img::PixelFormat::RGBA8);
  return bitmap ? *bitmap : img::Bitmap();
}

img::Bitmap FilmThumbnails::throughFilm(const img::Bitmap& small, const std::string& lookupName) {
  // Read for this job only: the film stage keeps the images of the films actually used.
  const auto path = foundation::Bundle::main().pathForResource(lookupName, "");
  const auto table = path ? img::readImage(*path) : std::nullopt;
  if (!table) return {};
  // At full strength the blended table is the film's own.
  const img::Data cube = ColorCube::cubeDataWithLutImage(table->bitmap, kCubeDimension, img::ColorSpace::SRGB);
  if (!cube) return {};
  auto filter = img::Filter::make("CIColorCube");
  filter->setValue("inputImage", img::Image::fromBitmap(small));
  // Must be the dimension the table was converted with, as the filter reads the data as a cube of
  // that side.
  filter->setValue("inputCubeDimension", double(kCubeDimension));
  filter->setValue("inputCubeData", cube);
  const img::Image out = filter->outputImage();
  const auto bitmap = img::Context().render(out, out.extent(), img::PixelFormat::RGBA8);
  return bitmap ? *bitmap : img::Bitmap();
}

}  // namespace orvane
