#pragma once
// Plays an asset: every video frame goes through the frame handler (which returns the
// image to show, as an edit's composition does) to the display callback at its time.
// Time follows the audio sink's clock when the asset has sound and a sink is given,
// otherwise the steady clock. Callbacks run on the player's own thread, without the
// player's lock held (they may call it), but must not destroy the player.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/image/Bitmap.h"
#include "platform/media/Asset.h"
#include "platform/media/AudioSink.h"

namespace media {

class AssetReader;
struct VideoSample;

// The size a player's video frames are decoded at; 0 x 0 is their own.
struct FrameSize {
  int width = 0, height = 0;
};

class Player {
 public:
  using FrameHandler = std::function<img::Bitmap(const img::Bitmap& frame, Time time)>;
  using Display = std::function<void(const img::Bitmap& image, Time time)>;

  // `sink` (optional) must outlive the player. `frameSize`: as setFrameSize, from the
  // first frame on.
  Player(std::shared_ptr<const Asset> asset, AudioSink* sink = nullptr, FrameSize frameSize = {});
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Set before the first play or seek.
  void setFrameHandler(FrameHandler handler) { handler_ = std::move(handler); }
  void setDisplay(Display display) { display_ = std::move(display); }
  void setEndHandler(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }
  // Called once playback stops on an error, with error()'s text.
  void setErrorHandler(std::function<void(const std::string&)> onError) { onError_ = std::move(onError); }

  // Frames decoded from now on come at this size (a preview smaller than the movie).
  void setFrameSize(FrameSize size);

  void play();
  void pause();
  // Zero tolerance: the next frame shown is the one on screen at `time`, also while paused.
  // A seek leaves the end, so that play() starts again from there.
  void seek(Time time);
  Time currentTime() const;
  float rate() const;  // 1 while playing, 0 while paused or at the end
  // An error text when the asset could not be read; playback has stopped.
  std::string error() const;

 private:
  void run();
  bool openReaderAt(double seconds);
  // Tells the error handler, with the lock let go meanwhile.
  void reportErrorLocked(std::unique_lock<std::mutex>& lock);
  double clockLocked() const;
  void feedAudioLocked(double until);
  // Waits until the clock reaches `seconds`; false when a seek, pause or stop came first.
  bool waitUntil(std::unique_lock<std::mutex>& lock, double seconds, std::uint64_t generation);

  std::shared_ptr<const Asset> asset_;
  AudioSink* sink_ = nullptr;
  bool hasAudio_ = false;
  int sampleRate_ = 0, channels_ = 0;
  FrameHandler handler_;
  Display display_;
  std::function<void()> onEnd_;
  std::function<void(const std::string&)> onError_;
  FrameSize frameSize_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool playing_ = false, stopping_ = false, atEnd_ = false;
  std::optional<double> seekTo_;
  std::uint64_t generation_ = 0;  // bumped by every play, pause and seek
  double current_ = 0;            // the shown frame's time
  double clockBase_ = 0;          // media time at which the clock (re)started
  std::chrono::steady_clock::time_point wallBase_;
  double audioBase_ = 0;          // media time at which the sink's count started
  double audioFedUntil_ = 0;
  bool audioEnded_ = false;
  std::string error_;
  std::unique_ptr<AssetReader> reader_;
  std::thread worker_;
};

}  // namespace media
