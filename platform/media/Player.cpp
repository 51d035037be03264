#include "platform/media/Player.h"

#include <algorithm>
#include <vector>

#include "platform/media/AssetReader.h"

namespace media {

namespace {

using Clock = std::chrono::steady_clock;
// How far ahead of the clock the sink is kept fed; enough to ride out a slow frame.
constexpr double kAudioLead = 0.3;
// The audio clock moves without telling anyone, so waits for it look again this often.
constexpr auto kClockPoll = std::chrono::milliseconds(4);

}  // namespace

Player::Player(std::shared_ptr<const Asset> asset, AudioSink* sink, FrameSize frameSize)
    : Player(std::move(asset), sink, frameSize, Handlers{}) {}

Player::Player(std::shared_ptr<const Asset> asset, AudioSink* sink, FrameSize frameSize, Handlers handlers)
    : asset_(std::move(asset)),
      sink_(sink),
      handler_(std::move(handlers.frameHandler)),
      display_(std::move(handlers.display)),
      onEnd_(std::move(handlers.onEnd)),
      onError_(std::move(handlers.onError)),
      frameSize_(frameSize) {
  if (const Track* audio = asset_->firstTrack(Track::Type::Audio); audio && sink_) {
    hasAudio_ = true;
    sampleRate_ = audio->sampleRate;
    channels_ = std::max(1, audio->channels);
  }
  seekTo_ = 0;  // the first frame is shown before playing starts
  worker_ = std::thread([this] { run(); });
}

Player::~Player() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    ++generation_;
  }
  wake_.notify_all();
  worker_.join();
}

void Player::play() {
  std::lock_guard lock(mutex_);
  if (playing_ || atEnd_ || !error_.empty()) return;
  playing_ = true;
  wallBase_ = Clock::now();
  if (hasAudio_) sink_->resume();
  ++generation_;
  wake_.notify_all();
}

void Player::pause() {
  std::lock_guard lock(mutex_);
  if (!playing_) return;
  clockBase_ = clockLocked();
  playing_ = false;
  if (hasAudio_) sink_->pause();
  ++generation_;
  wake_.notify_all();
}

void Player::setFrameSize(FrameSize size) {
  std::lock_guard lock(mutex_);
  frameSize_ = size;
  if (reader_) reader_->setVideoOutputSize(size.width, size.height);
}

void Player::seek(Time time) {
  std::lock_guard lock(mutex_);
  seekTo_ = std::clamp(time.seconds(), 0.0, std::max(0.0, asset_->duration().seconds()));
  atEnd_ = false;
  ++generation_;
  wake_.notify_all();
}

Time Player::currentTime() const {
  std::lock_guard lock(mutex_);
  return Time::seconds(std::min(clockLocked(), std::max(0.0, asset_->duration().seconds())), 90000);
}

float Player::rate() const {
  std::lock_guard lock(mutex_);
  return playing_ ? 1.0f : 0.0f;
}

std::string Player::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// Media time now: the audio the sink has played since the last seek, or the steady
// clock since the last play.
double Player::clockLocked() const {
  if (hasAudio_) return audioBase_ + double(sink_->framesPlayed()) / sampleRate_;
  if (!playing_) return clockBase_;
  return clockBase_ + std::chrono::duration<double>(Clock::now() - wallBase_).count();
}

// Keeps the sink fed to `until`; once the sound track has ended, with silence, so that
// the clock keeps running to the end of the picture.
void Player::feedAudioLocked(double until) {
  if (!hasAudio_) return;
  while (audioFedUntil_ < until) {
    std::optional<AudioSample> sample = audioEnded_ ? std::nullopt : reader_->copyNextAudioSample();
    if (!sample) {
      audioEnded_ = true;
      const std::size_t frames = std::size_t(sampleRate_ / 20);
      const std::vector<float> silence(frames * channels_, 0.0f);
      sink_->write(silence.data(), frames);
      audioFedUntil_ += double(frames) / sampleRate_;
      continue;
    }
    // The reader hands out the track's own rate and channels, which the sink was started with.
    sink_->write(sample->pcm.data(), sample->pcm.size() / std::max(1, sample->channels));
    audioFedUntil_ = sample->presentationTime.seconds() + sample->duration.seconds();
  }
}

bool Player::waitUntil(std::unique_lock<std::mutex>& lock, double seconds, std::uint64_t generation) {
  for (;;) {
    if (generation_ != generation || stopping_ || !playing_) return false;
    const double now = clockLocked();
    feedAudioLocked(now + kAudioLead);
    if (now >= seconds) return true;
    const auto wait = std::chrono::duration<double>(seconds - now);
    wake_.wait_for(lock, hasAudio_ ? std::min<Clock::duration>(kClockPoll, std::chrono::duration_cast<Clock::duration>(wait))
                                    : std::chrono::duration_cast<Clock::duration>(wait));
  }
}

// Opens a reader whose first video frame is the one on screen at `seconds`.
bool Player::openReaderAt(double seconds) {
  std::string why;
  reader_ = AssetReader::create(*asset_, &why);
  if (reader_) {
    const Track* video = asset_->firstTrack(Track::Type::Video);
    const double frame = video && video->nominalFrameRate > 0 ? 1.0 / video->nominalFrameRate : 0.1;
    reader_->setTimeRange({Time::seconds(std::max(0.0, seconds - 2 * frame), 90000), Time::invalid()});
    if (video) {
      reader_->addVideoOutput();
      reader_->setVideoOutputSize(frameSize_.width, frameSize_.height);
    }
    if (hasAudio_) reader_->addAudioOutput();
    if (reader_->startReading()) return true;
    why = reader_->error();
  }
  error_ = why.empty() ? "the movie cannot be read" : why;
  reader_.reset();
  return false;
}

void Player::reportErrorLocked(std::unique_lock<std::mutex>& lock) {
  if (!onError_) return;
  const std::string error = error_;
  lock.unlock();
  onError_(error);
  lock.lock();
}

void Player::run() {
  std::unique_lock lock(mutex_);
  std::optional<VideoSample> pending;
  // Set by a seek until its target frame is on its way to the screen.
  bool targetFramePending = false;
  while (!stopping_) {
    if (seekTo_) {
      const double target = *seekTo_;
      seekTo_.reset();
      pending.reset();
      atEnd_ = false;
      if (!openReaderAt(target)) {
        playing_ = false;
        reportErrorLocked(lock);
        continue;
      }
      current_ = clockBase_ = audioBase_ = audioFedUntil_ = target;
      wallBase_ = Clock::now();
      targetFramePending = true;
      audioEnded_ = false;
      if (hasAudio_) {
        sink_->flush();
        sink_->start(sampleRate_, channels_);
        if (!playing_) sink_->pause();
      }
      // Drop the frames that end before the target, then show the one at it.
      while ((pending = reader_->copyNextVideoSample()) &&
             pending->presentationTime.seconds() + pending->duration.seconds() <= target + 1e-9) {
      }
      // Audio before the target is dropped the same way.
      while (hasAudio_ && !audioEnded_) {
        auto sample = reader_->copyNextAudioSample();
        if (!sample) {
          audioEnded_ = true;
        } else if (sample->presentationTime.seconds() + sample->duration.seconds() > target) {
          sink_->write(sample->pcm.data(), sample->pcm.size() / std::max(1, sample->channels));
          audioFedUntil_ = sample->presentationTime.seconds() + sample->duration.seconds();
          break;
        }
      }
    }
    if (!pending && reader_ && !atEnd_) {
      pending = reader_->copyNextVideoSample();
      if (!pending && reader_->status() == AssetReader::Status::Failed) {
        // A damaged or vanished file stops playback where it is, with the reason.
        error_ = reader_->error();
        clockBase_ = clockLocked();
        playing_ = false;
        if (hasAudio_) sink_->pause();
        reader_.reset();
        reportErrorLocked(lock);
        continue;
      }
    }
    const std::uint64_t generation = generation_;
    if (pending) {
      const double at = pending->presentationTime.seconds();
      // The frame at a seek target is shown at once, playing or not; later ones at their time.
      const bool showNow = at <= current_ + 1e-9 || waitUntil(lock, at, generation);
      if (!showNow) {
        if (generation_ == generation && !stopping_) wake_.wait(lock);
        continue;
      }
      VideoSample frame = std::move(*pending);
      pending.reset();
      current_ = std::max(current_, frame.presentationTime.seconds());
      if (targetFramePending && !hasAudio_) {
        // Reopening the movie and decoding up to the target took time the picture did
        // not move in: the steady clock starts from the target now, so the frames after
        // it (the start of a loop, too) are not already late. The sound's clock starts
        // with the sound itself.
        clockBase_ = current_;
        wallBase_ = Clock::now();
      }
      targetFramePending = false;
      lock.unlock();
      const img::Bitmap shown = handler_ ? handler_(frame.pixelBuffer, frame.presentationTime) : frame.pixelBuffer;
      if (display_) display_(shown, frame.presentationTime);
      lock.lock();
      continue;
    }
    // No more frames (or nothing readable): play out to the end, then stop.
    if (playing_ && reader_ && waitUntil(lock, asset_->duration().seconds(), generation)) {
      clockBase_ = clockLocked();
      playing_ = false;
      atEnd_ = true;
      if (hasAudio_) sink_->pause();
      lock.unlock();
      if (onEnd_) onEnd_();
      lock.lock();
      continue;
    }
    if (generation_ == generation && !stopping_ && !seekTo_) wake_.wait(lock);
  }
}

}  // namespace media
