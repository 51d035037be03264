/*
 * Plays short clips through the Player and checks which frames reach the display, when they do,
 * and what the clock says meanwhile. Sound goes to a sink in memory that reports progress in real
 * time, so the pacing can be tested without an audio device; a player made without a sink covers
 * the silent case. Frames arrive through callbacks while the test waits, so the recorded ones are
 * guarded by a mutex, and the waits have time limits so that a stuck player fails the test instead
 * of hanging it.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/Player.h"
#include "tests/platform/media/Clips.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using media_test::makeClip;
using testing_support::TempDir;

namespace {

// A sink that plays in real time into memory: its clock is the time it has been
// playing, limited to what it was given.
class RecordingSink final : public media::AudioSink {
 public:
  // Starts the count afresh but leaves the paused state and the recording alone, so a sink paused
  // before the start stays paused.
  void start(int sampleRate, int channels) override {
    std::lock_guard lock(mutex_);
    sampleRate_ = sampleRate, channels_ = channels, written_ = 0, playedBefore_ = 0;
    since_ = Clock::now();
  }
  // The pcm is interleaved, so each frame adds one float per channel; written_ counts frames and
  // is the upper limit of the clock.
  void write(const float* pcm, std::size_t frames) override {
    std::lock_guard lock(mutex_);
    recorded_.insert(recorded_.end(), pcm, pcm + frames * channels_);
    written_ += std::int64_t(frames);
  }
  void pause() override {
    std::lock_guard lock(mutex_);
    if (paused_) return;
    // The time has to be taken before paused_ is set, because playedLocked() returns the old total
    // once the sink is paused.
    playedBefore_ = playedLocked();
    paused_ = true;
  }
  void resume() override {
    std::lock_guard lock(mutex_);
    // Resuming twice must not move since_, or the time played since the first call would be lost.
    if (!paused_) return;
    paused_ = false;
    // Counting restarts from now, so the length of the pause is not added to the time played.
    since_ = Clock::now();
  }
  void flush() override {
    std::lock_guard lock(mutex_);
    // The clock goes back to zero, while recorded_ is kept: recordedFrames() counts everything
    // ever written, including what a flush dropped.
    written_ = playedBefore_ = 0;
    since_ = Clock::now();
  }
  std::int64_t framesPlayed() const override {
    std::lock_guard lock(mutex_);
    // After half a second at 44100 Hz with only 10000 frames written this gives 10000, not 22050,
    // so the clock cannot run ahead of the sound supplied.
    return std::min(written_, playedLocked());
  }
  std::size_t recordedFrames() const {
    std::lock_guard lock(mutex_);
    // Before start() there are no channels, and the check avoids a division by zero.
    return channels_ ? recorded_.size() / channels_ : 0;
  }
  int channels() const { return channels_; }

 private:
  // The caller must hold mutex_, which cannot be locked twice by one thread. The result is the
  // total up to the last pause plus the time since, in frames.
  std::int64_t playedLocked() const {
    if (paused_) return playedBefore_;
    return playedBefore_ + std::int64_t(std::chrono::duration<double>(Clock::now() - since_).count() * sampleRate_);
  }
  mutable std::mutex mutex_;
  int sampleRate_ = 0, channels_ = 0;
  std::int64_t written_ = 0, playedBefore_ = 0;
  bool paused_ = false;
  Clock::time_point since_ = Clock::now();
  std::vector<float> recorded_;
};

// One picture as the display received it: its time in the clip, the moment it arrived, and its
// width, which tells the handler's image from the decoded one.
struct Shown {
  double time;
  Clock::time_point at;
  int width;
};

}  // namespace

TEST(MediaPlayer, PlaysEveryFrameThroughTheHandlerOnTheAudioClock) {
  TempDir dir;
  const fs::path clip = makeClip(dir, "clip.mov", media_test::kVideoAndAudio, "-c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2");
  ASSERT_FALSE(clip.empty());
  const auto asset = media::Asset::open(clip);
  ASSERT_TRUE(asset);
  // Declared before the player, which keeps a pointer to it, so that it is destroyed after the
  // player.
  RecordingSink sink;
  media::Player player(asset, &sink);
  std::mutex mutex;
  std::vector<Shown> shown;
  std::promise<void> ended;
  // The handler's image, not the decoded frame, is what reaches the display.
  player.setFrameHandler([](const img::Bitmap& frame, media::Time) {
    return img::Bitmap::make(frame.width() / 2, frame.height() / 2, img::PixelFormat::BGRA8);
  });
  player.setDisplay([&](const img::Bitmap& image, media::Time time) {
    std::lock_guard lock(mutex);
    shown.push_back({time.seconds(), Clock::now(), image.width()});
  });
  player.setEndHandler([&] { ended.set_value(); });
  EXPECT_EQ(player.rate(), 0.0f);
  // Taken before play(), so start-up can only lengthen the measured time. The last frame is number
  // 29, due at 29/30 s, so it must not arrive sooner than about 0.92 s after this.
  const auto start = Clock::now();
  player.play();
  EXPECT_EQ(player.rate(), 1.0f);
  ASSERT_EQ(ended.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(player.rate(), 0.0f);
  EXPECT_NEAR(player.currentTime().seconds(), 1.0, 0.05);
  EXPECT_EQ(player.error(), "");

  std::lock_guard lock(mutex);
  // Exactly 30 pictures: none is dropped to keep up and none is shown twice.
  ASSERT_EQ(shown.size(), 30u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_NEAR(shown[i].time, i / 30.0, 1e-3);
    // The handler halves the 320 pixels, so 160 shows that its result was displayed.
    EXPECT_EQ(shown[i].width, 160);
  }
  // Paced by the sound rather than shown as fast as they decode.
  EXPECT_GE(std::chrono::duration<double>(shown.back().at - start).count(), 29 / 30.0 - 0.05);
  EXPECT_EQ(sink.channels(), 2);
  EXPECT_NEAR(double(sink.recordedFrames()), 44100, 0.35 * 44100);
}

TEST(MediaPlayer, PausesAndSeeksToTheExactFrame) {
  TempDir dir;
  // Ten frames per second put the pictures on round tenths, and -g 10 allows ten frames between
  // key frames, so the seeks below land between them.
  const fs::path clip = makeClip(dir, "silent.mp4", "-f lavfi -i testsrc2=size=160x120:rate=10:duration=2",
                                 "-c:v libx264 -pix_fmt yuv420p -g 10");
  ASSERT_FALSE(clip.empty());
  const auto asset = media::Asset::open(clip);
  ASSERT_TRUE(asset);
  media::Player player(asset);  // no sound: the steady clock keeps time
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<double> shown;
  player.setDisplay([&](const img::Bitmap&, media::Time time) {
    std::lock_guard lock(mutex);
    shown.push_back(time.seconds());
    changed.notify_all();
  });
  // Looks only at the latest picture, and returns at once if it already matches. The comparison is
  // repeated on each wake-up, and false means that five seconds went by without it.
  auto waitForFrame = [&](double time) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5),
                            [&] { return !shown.empty() && std::abs(shown.back() - time) < 1e-3; });
  };
  EXPECT_TRUE(waitForFrame(0.0));  // the first frame is shown before playing

  // Between two frames, a seek shows the one on screen at that time, while paused too.
  for (const double target : {1.25, 0.35, 1.9}) {
    SCOPED_TRACE(target);
    player.seek(media::Time::seconds(target, 600));
    // The frame on screen is the last one that started: 1.25 gives 1.2 and 0.35 gives 0.3. The
    // second target also goes backwards.
    EXPECT_TRUE(waitForFrame(std::floor(target * 10) / 10));
    // The clock reports the time asked for, not that of the picture: 1.25 while the frame of 1.2
    // is shown.
    EXPECT_NEAR(player.currentTime().seconds(), target, 1e-3);
    EXPECT_EQ(player.rate(), 0.0f);
  }

  player.seek(media::Time::seconds(0.5));
  EXPECT_TRUE(waitForFrame(0.5));
  player.play();
  EXPECT_TRUE(waitForFrame(0.7));
  player.pause();
  const double pausedAt = player.currentTime().seconds();
  EXPECT_GE(pausedAt, 0.7);
  // Long enough for two more frames at ten per second, had the player not really stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // Compared exactly, since a paused clock must not move at all.
  EXPECT_EQ(player.currentTime().seconds(), pausedAt);
  std::lock_guard lock(mutex);
  EXPECT_LE(shown.back(), pausedAt + 1e-9);  // nothing ahead of the clock was shown
}

TEST(MediaPlayer, AFileThatDisappearsReportsAnError) {
  TempDir dir;
  const fs::path clip = makeClip(dir, "gone.mp4", "-f lavfi -i testsrc2=size=160x120:rate=10:duration=1",
                                 "-c:v libx264 -pix_fmt yuv420p");
  const auto asset = media::Asset::open(clip);
  ASSERT_TRUE(asset);
  // Removed after the asset was opened but before the player exists, so the failure has to surface
  // in the player.
  fs::remove(clip);
  media::Player player(asset);
  player.seek(media::Time::seconds(0.5));
  // The error does not come back from seek(), so it is polled for: 500 turns of 10 ms, five
  // seconds at most.
  for (int i = 0; i < 500 && player.error().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(player.error().empty());
  // A player that has failed must ignore play() and stay at rate 0.
  player.play();
  EXPECT_EQ(player.rate(), 0.0f);
}
