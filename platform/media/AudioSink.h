#pragma once
// Where a player's sound goes. The application supplies one on its audio output; the
// player keeps time by how much of the sound the sink has actually played.
#include <cstddef>
#include <cstdint>

namespace media {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Called before the first write and after every flush.
  virtual void start(int sampleRate, int channels) = 0;
  // Queues interleaved float PCM to be played after what is already queued.
  virtual void write(const float* pcm, std::size_t frames) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Drops what is queued (a seek) and sets the played count back to zero.
  virtual void flush() = 0;
  // Frames played since the last start: the audio clock.
  virtual std::int64_t framesPlayed() const = 0;
};

}  // namespace media
