#pragma once
// The looping preview of a video session: plays the movie and passes every frame it shows
// through the filter chain, as the export does per frame, but at the size the viewport
// shows it (device pixels), so that the preview keeps up with the movie. The frames are
// decoded at that size already. Keeps the last source frame, so that a changed look (or
// compare) is shown at once on a paused movie without decoding again.
//
// Frames are made on the player's thread (and on the preview's own refresh thread); the
// caller is told through `frameReady` and takes the newest with latestFrame(). Calls on a
// preview come from one thread (the screen's).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/SerialQueue.h"
#include "platform/image/Bitmap.h"
#include "platform/image/Geometry.h"
#include "platform/media/Asset.h"
#include "platform/media/AudioSink.h"
#include "platform/media/Player.h"

namespace orvane {

class PipelineStateManager;

class VideoPreview {
 public:
  struct Frame {
    img::Bitmap image;  // BGRA8 in the movie's own orientation (see quarterTurns)
    media::Time time = media::Time::invalid();
  };
  struct Callbacks {
    std::function<void()> frameReady;                   // a new frame is in latestFrame()
    std::function<void(const std::string&)> failed;     // playback stopped: the movie cannot be read
    // For measurements: a frame was shown while playing, `making` seconds after its
    // source frame came, `late` seconds after its time.
    std::function<void(double making, double late)> frameTimed;
  };

  // Starts paused on the first frame. `viewport`: the area the frames are shown in, in
  // device pixels. `sink` (optional) plays the sound and must outlive the preview.
  VideoPreview(PipelineStateManager& state, std::shared_ptr<const media::Asset> asset, img::Size viewport,
               Callbacks callbacks, media::AudioSink* sink = nullptr);
  ~VideoPreview();
  VideoPreview(const VideoPreview&) = delete;
  VideoPreview& operator=(const VideoPreview&) = delete;

  void play();
  void pause();
  float rate() const;  // 1 while playing, 0 while paused or stopped
  media::Time currentTime() const;
  void seek(media::Time time);

  // Frames from now on are made to fit this area; a paused movie shows its frame again at
  // the new size.
  void setViewportSize(img::Size viewport);
  // Makes the shown frame again from its source with the current look (or without it, in
  // compare). A playing movie shows the change with its next frame instead.
  void refreshCurrentFrame();
  void setShowsOriginal(bool original);
  bool showsOriginal() const { return showsOriginal_; }

  Frame latestFrame() const;
  // Clockwise quarter turns the frames are shown with (the movie's preferred transform).
  int quarterTurns() const { return quarterTurns_; }
  // The size frames are made at for the current viewport.
  img::Size frameSize() const;
  // Frames shown, and frames that missed their time: not made because the clock had
  // already passed them, or made too late to be shown before the next one was due. A
  // preview that falls behind drops frames to catch up, but shows one at least every
  // quarter second.
  std::int64_t framesShown() const { return shown_; }
  std::int64_t droppedFrames() const { return dropped_; }

  // The largest size with the movie's proportions that fits `viewport` once turned by
  // `quarterTurns`, never larger than the movie itself (whole pixels, at least 1 x 1).
  static img::Size fittedFrameSize(img::Size movie, img::Size viewport, int quarterTurns);
  // Clockwise quarter turns on screen (y down) of a track's preferred transform.
  static int quarterTurnsOf(const media::PreferredTransform& transform);

 private:
  img::Bitmap process(const img::Bitmap& frame, media::Time time);
  img::Bitmap renderLocked(const img::Bitmap& source);
  void show(const img::Bitmap& image, media::Time time);
  bool pastItsTime(media::Time time) const;
  bool playing() const;

  PipelineStateManager& state_;
  std::shared_ptr<const media::Asset> asset_;
  Callbacks callbacks_;
  int quarterTurns_ = 0;
  img::Size movieSize_;
  double frameDuration_ = 1.0 / 30;
  std::atomic<bool> showsOriginal_{false};
  std::atomic<std::int64_t> shown_{0}, dropped_{0};
  std::atomic<std::chrono::steady_clock::time_point> lastShown_{};

  mutable std::mutex sizeMutex_;
  img::Size frameSize_;

  std::mutex renderMutex_;  // one render at a time: the chain's filters are shared
  Frame source_;            // the last source frame, for refreshes
  std::chrono::steady_clock::time_point making_;  // when the player's current frame came (its thread only)

  mutable std::mutex latestMutex_;
  Frame latest_;

  std::atomic<bool> refreshQueued_{false};
  // Destroyed first (declared last): the player and the refresh thread call back into the
  // members above.
  std::unique_ptr<dispatch::SerialQueue> refreshQueue_;
  std::unique_ptr<media::Player> ownedPlayer_;
  // The player, also while its destructor waits for its thread, which may still be in a
  // handler that asks it for the time.
  std::atomic<media::Player*> player_{nullptr};
};

}  // namespace orvane
