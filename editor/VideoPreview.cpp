#include "editor/VideoPreview.h"

#include <algorithm>
#include <cmath>

#include "pipeline/FilterChain.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/diag/Log.h"

namespace orvane {

namespace {

media::FrameSize playerSize(img::Size size) { return {int(size.width), int(size.height)}; }

// The longest a late preview holds one picture before it shows a late frame anyway.
constexpr std::chrono::milliseconds kLongestHold{250};

}  // namespace

int VideoPreview::quarterTurnsOf(const media::PreferredTransform& t) {
  const double turns = std::atan2(t.b, t.a) / (M_PI / 2);
  return ((int(std::lround(turns)) % 4) + 4) % 4;
}

img::Size VideoPreview::fittedFrameSize(img::Size movie, img::Size viewport, int quarterTurns) {
  if (!(movie.width > 0) || !(movie.height > 0)) return {1, 1};
  const bool turned = quarterTurns % 2 != 0;
  const double shownWidth = turned ? movie.height : movie.width, shownHeight = turned ? movie.width : movie.height;
  double scale = 1;
  if (viewport.width > 0 && viewport.height > 0)
    scale = std::min({1.0, viewport.width / shownWidth, viewport.height / shownHeight});
  return {std::max(1.0, std::round(movie.width * scale)), std::max(1.0, std::round(movie.height * scale))};
}

VideoPreview::VideoPreview(PipelineStateManager& state, std::shared_ptr<const media::Asset> asset, img::Size viewport,
                           Callbacks callbacks, media::AudioSink* sink)
    : state_(state), asset_(std::move(asset)), callbacks_(std::move(callbacks)) {
  if (const media::Track* video = asset_->firstTrack(media::Track::Type::Video)) {
    movieSize_ = {double(video->naturalWidth), double(video->naturalHeight)};
    quarterTurns_ = quarterTurnsOf(video->preferredTransform);
    if (video->nominalFrameRate > 0) frameDuration_ = 1.0 / video->nominalFrameRate;
  }
  frameSize_ = fittedFrameSize(movieSize_, viewport, quarterTurns_);
  refreshQueue_ = std::make_unique<dispatch::SerialQueue>("VideoPreview refresh queue");
  media::Player::Handlers handlers;
  handlers.frameHandler = [this](const img::Bitmap& frame, media::Time time) { return process(frame, time); };
  handlers.display = [this](const img::Bitmap& image, media::Time time) { show(image, time); };
  // The preview loops: from the end straight back to the start, still playing.
  handlers.onEnd = [this] {
    player_.load()->seek(media::Time::seconds(0));
    player_.load()->play();
  };
  handlers.onError = [this](const std::string& error) {
    if (callbacks_.failed) callbacks_.failed(error);
  };
  ownedPlayer_ = std::make_unique<media::Player>(asset_, sink, playerSize(frameSize_), std::move(handlers));
  player_ = ownedPlayer_.get();
}

VideoPreview::~VideoPreview() {
  // The player first: its thread calls the handlers; then the refreshes still queued.
  ownedPlayer_.reset();
  refreshQueue_.reset();
}

void VideoPreview::play() { player_.load()->play(); }
void VideoPreview::pause() { player_.load()->pause(); }
float VideoPreview::rate() const { return player_.load()->rate(); }
media::Time VideoPreview::currentTime() const { return player_.load()->currentTime(); }
void VideoPreview::seek(media::Time time) { player_.load()->seek(time); }

img::Size VideoPreview::frameSize() const {
  std::lock_guard lock(sizeMutex_);
  return frameSize_;
}

void VideoPreview::setViewportSize(img::Size viewport) {
  const img::Size fitted = fittedFrameSize(movieSize_, viewport, quarterTurns_);
  {
    std::lock_guard lock(sizeMutex_);
    if (fitted == frameSize_) return;
    frameSize_ = fitted;
  }
  player_.load()->setFrameSize(playerSize(fitted));
  // A paused movie decodes its frame again at the new size; a playing one shows the new
  // size within the few frames decoded ahead.
  if (player_.load()->rate() == 0) player_.load()->seek(player_.load()->currentTime());
}

void VideoPreview::setShowsOriginal(bool original) {
  if (showsOriginal_.exchange(original) != original) refreshCurrentFrame();
}

void VideoPreview::refreshCurrentFrame() {
  if (player_.load()->rate() != 0) return;
  // Refreshes that wait behind another one are one: the one that runs uses the newest look.
  if (refreshQueued_.exchange(true)) return;
  refreshQueue_->async([this] {
    refreshQueued_ = false;
    Frame source;
    img::Bitmap image;
    {
      std::lock_guard lock(renderMutex_);
      source = source_;
      if (source.image.empty()) return;
      image = renderLocked(source.image);
    }
    {
      std::lock_guard lock(latestMutex_);
      latest_ = {image, source.time};
    }
    if (callbacks_.frameReady) callbacks_.frameReady();
  });
}

VideoPreview::Frame VideoPreview::latestFrame() const {
  std::lock_guard lock(latestMutex_);
  return latest_;
}

// True while playing once the clock has passed the frame's whole display interval.
bool VideoPreview::pastItsTime(media::Time time) const {
  return playing() && player_.load()->currentTime().seconds() > time.seconds() + frameDuration_;
}

// The first frame may come before the constructor has kept its player: not yet playing.
bool VideoPreview::playing() const {
  const media::Player* player = player_;
  return player && player->rate() != 0;
}

img::Bitmap VideoPreview::process(const img::Bitmap& frame, media::Time time) {
  // A frame whose time has already gone by is not made: the preview catches up instead.
  // But a machine that cannot keep up at all still sees the movie move, a few frames a
  // second, rather than a picture that stands still.
  making_ = std::chrono::steady_clock::now();
  const auto sinceShown = making_ - lastShown_.load();
  if (pastItsTime(time) && sinceShown < kLongestHold) {
    ++dropped_;
    return {};
  }
  std::lock_guard lock(renderMutex_);
  source_ = {frame, time};
  return renderLocked(frame);
}

img::Bitmap VideoPreview::renderLocked(const img::Bitmap& source) {
  if (showsOriginal_) return source;
  img::Image processed;
  if (state_.isVideoExportInProgress) {
    // The export owns the chain meanwhile: the preview stays on its last processed frame.
    processed = state_.processedViewPortFrame;
    if (!processed || processed.extent().size() != img::Size{double(source.width()), double(source.height())})
      return source;
  } else {
    processed = HelperManager::processCoreImageFiltersInnerFunction(true, state_, img::Image::fromBitmap(source), false);
  }
  if (!processed || !state_.context) return source;
  img::Bitmap output = img::Bitmap::makeForOverwrite(source.width(), source.height(), img::PixelFormat::BGRA8);
  std::string error;
  if (!state_.context->render(processed, {0, 0, double(source.width()), double(source.height())}, output, &error)) {
    diag::log("A preview frame could not be rendered: " + error);
    return source;
  }
  if (!state_.isVideoExportInProgress) state_.processedViewPortFrame = img::Image::fromBitmap(output);
  return output;
}

void VideoPreview::show(const img::Bitmap& image, media::Time time) {
  if (image.empty()) return;  // dropped by process()
  if (pastItsTime(time)) ++dropped_;
  ++shown_;
  lastShown_ = std::chrono::steady_clock::now();
  if (callbacks_.frameTimed && playing())
    callbacks_.frameTimed(std::chrono::duration<double>(lastShown_.load() - making_).count(),
                          std::max(0.0, player_.load()->currentTime().seconds() - time.seconds()));
  {
    std::lock_guard lock(latestMutex_);
    latest_ = {image, time};
  }
  if (callbacks_.frameReady) callbacks_.frameReady();
}

}  // namespace orvane
