/*
 * Plays queued float samples through Qt's audio output. write() fills the queue, and the output
 * empties it by reading from Feed, which calls pull(); `mutex_` guards the queue and the counters
 * between the two sides. The output lives on `thread_`, and is created, suspended and deleted
 * there by calls posted to `context_`. The playing position comes from a steady clock rather than
 * from the device. start() must come before write(), as it sets the channel count and empties the
 * queue.
 */
#include "ui/media/QtAudioSink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace orvane::ui {

// What the output pulls from: the sink's queue.
class QtAudioSink::Feed final : public QIODevice {
 public:
  explicit Feed(QtAudioSink& sink) : sink_(sink) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override { return sink_.pull(data, maxSize); }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QtAudioSink& sink_;
};

// Gives null when there is no default output device, so callers must be ready to go without sound.
std::unique_ptr<QtAudioSink> QtAudioSink::create() {
  if (QMediaDevices::defaultAudioOutput().isNull()) return nullptr;
  return std::unique_ptr<QtAudioSink>(new QtAudioSink);
}

QtAudioSink::QtAudioSink() {
  thread_.setObjectName("QtAudioSink");
  thread_.start();
  context_ = new QObject;
  // Whatever is invoked on this object runs on `thread_`.
  context_->moveToThread(&thread_);
}

QtAudioSink::~QtAudioSink() {
  // Waits until the output is gone, so no pull() can reach members that are being destroyed. The
  // output goes before the feed it reads from. Destroying the sink on `thread_` itself would
  // deadlock here.
  QMetaObject::invokeMethod(
      context_,
      [this] {
        delete output_;
        delete feed_;
        delete context_;
      },
      Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void QtAudioSink::start(int sampleRate, int channels) {
  {
    // Reset right away, so that write() and framesPlayed() work with the new stream before the
    // device is open.
    std::lock_guard lock(mutex_);
    queued_.clear();
    sampleRate_ = sampleRate;
    channels_ = channels;
    written_ = 0;
    playedBefore_ = 0;
    paused_ = false;
    runningSince_ = std::chrono::steady_clock::now();
  }
  QMetaObject::invokeMethod(context_, [this, sampleRate, channels] {
    delete output_;
    output_ = nullptr;
    if (!feed_) feed_ = new Feed(*this);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Float);
    bool int16 = false;
    if (!device.isFormatSupported(format)) {
      format.setSampleFormat(QAudioFormat::Int16);
      int16 = true;
    }
    {
      // Set before the output starts, since pull() chooses its sample format by it.
      std::lock_guard lock(mutex_);
      int16_ = int16;
    }
    output_ = new QAudioSink(device, format);
    output_->start(feed_);
    // Honours a pause() that came while the output was still being opened.
    bool paused = false;
    {
      std::lock_guard lock(mutex_);
      paused = paused_;
    }
    if (paused) output_->suspend();
  });
}

// `frames` counts samples per channel: 480 stereo frames append 960 floats and add 480 to
// `written_`.
void QtAudioSink::write(const float* pcm, std::size_t frames) {
  std::lock_guard lock(mutex_);
  queued_.insert(queued_.end(), pcm, pcm + frames * std::size_t(std::max(1, channels_)));
  written_ += std::int64_t(frames);
}

void QtAudioSink::pause() {
  {
    std::lock_guard lock(mutex_);
    if (paused_) return;
    // The time must be added up before `paused_` is set, because afterwards playedSecondsLocked()
    // returns only the stored value.
    playedBefore_ = playedSecondsLocked();
    paused_ = true;
  }
  QMetaObject::invokeMethod(context_, [this] {
    if (output_) output_->suspend();
  });
}

void QtAudioSink::resume() {
  {
    std::lock_guard lock(mutex_);
    if (!paused_) return;
    paused_ = false;
    runningSince_ = std::chrono::steady_clock::now();
  }
  QMetaObject::invokeMethod(context_, [this] {
    if (output_) output_->resume();
  });
}

// Restarts the position at zero but leaves a pause in force. Samples already pulled by the output
// are not taken back.
void QtAudioSink::flush() {
  std::lock_guard lock(mutex_);
  queued_.clear();
  written_ = 0;
  playedBefore_ = 0;
  runningSince_ = std::chrono::steady_clock::now();
}

// The caller holds `mutex_`. After 2 s before a pause and 1.5 s since resuming, this gives 3.5.
double QtAudioSink::playedSecondsLocked() const {
  if (paused_) return playedBefore_;
  return playedBefore_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - runningSince_).count();
}

std::int64_t QtAudioSink::framesPlayed() const {
  std::lock_guard lock(mutex_);
  // Never more than was written: at 48000 Hz, 0.5 s gives 24000, but 19200 if only that many
  // frames came in.
  return std::min(written_, std::int64_t(playedSecondsLocked() * sampleRate_));
}

std::int64_t QtAudioSink::pull(char* data, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  const std::size_t sampleBytes = int16_ ? sizeof(std::int16_t) : sizeof(float);
  const std::size_t channels = std::size_t(std::max(1, channels_));
  // Whole frames only, and silence where nothing is queued: the output never runs dry.
  const std::size_t samples = std::size_t(bytes) / (sampleBytes * channels) * channels;
  // For 1030 bytes of 16-bit stereo, `samples` is 514 (1028 bytes); with 400 queued, the other 114
  // become zeros.
  const std::size_t available = std::min(samples, queued_.size());
  if (int16_) {
    for (std::size_t i = 0; i < available; ++i) {
      // Clamping first keeps louder samples from overflowing 16 bits.
      const auto value = std::int16_t(std::clamp(queued_[i], -1.0f, 1.0f) * 32767.0f);
      std::memcpy(data + i * sizeof value, &value, sizeof value);
    }
  } else {
    for (std::size_t i = 0; i < available; ++i) std::memcpy(data + i * sizeof(float), &queued_[i], sizeof(float));
  }
  std::memset(data + available * sampleBytes, 0, (samples - available) * sampleBytes);
  queued_.erase(queued_.begin(), queued_.begin() + std::ptrdiff_t(available));
  return std::int64_t(samples * sampleBytes);
}

}  // namespace orvane::ui
