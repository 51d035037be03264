#pragma once
// The video player's sound on the desktop's audio output (Qt Multimedia). The player
// writes from its own thread; Qt's audio sink lives on a thread of this object's own and
// pulls what was written. The clock the player keeps time by runs with the output: it
// counts from start and resume, stands while paused, and never runs past what was
// written. When the output cannot be opened after all (the server went away), the sound
// is lost but the clock still runs, so playback goes on.
#include <QThread>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/media/AudioSink.h"

class QAudioSink;
class QObject;

namespace orvane::ui {

class QtAudioSink final : public media::AudioSink {
 public:
  // Nothing when the system has no audio output (a server without sound, CI): the player
  // then keeps time by the steady clock alone.
  static std::unique_ptr<QtAudioSink> create();
  ~QtAudioSink() override;
  QtAudioSink(const QtAudioSink&) = delete;
  QtAudioSink& operator=(const QtAudioSink&) = delete;

  void start(int sampleRate, int channels) override;
  void write(const float* pcm, std::size_t frames) override;
  void pause() override;
  void resume() override;
  void flush() override;
  std::int64_t framesPlayed() const override;

  // For the output's pull: fills `bytes` with queued sound (silence when nothing is
  // queued) in the output's sample format.
  std::int64_t pull(char* data, std::int64_t bytes);

 private:
  class Feed;
  QtAudioSink();
  double playedSecondsLocked() const;

  QThread thread_;
  QObject* context_ = nullptr;      // lives on thread_
  QAudioSink* output_ = nullptr;    // used on thread_ only
  Feed* feed_ = nullptr;            // used on thread_ only

  mutable std::mutex mutex_;
  std::deque<float> queued_;
  int sampleRate_ = 0, channels_ = 0;
  bool int16_ = false;              // the output takes 16-bit integers, not floats
  std::int64_t written_ = 0;        // frames written since start
  bool paused_ = false;
  double playedBefore_ = 0;         // seconds played up to the last pause
  std::chrono::steady_clock::time_point runningSince_;
};

}  // namespace orvane::ui
