// The editor's video preview playing in real time: every frame decoded at the viewport's
// size (1280 x 720 device pixels) and run through the filter chain with a typical look
// (film at 80 %, grain, fade, vignette, warmth), shown by the preview's own clock. Two
// clips made from the test media's phone movie with ffmpeg into a temporary directory: a
// 1080p30 and a 4K (2160p30) one, 6 seconds each.
//
// Each benchmark plays its clip once from start to end. Its time is the 95th percentile
// of the time to make one frame (decoded frame to finished picture); the counters give
// the median, the frames shown, the frames dropped (not shown within their own frame
// interval), the 95th percentile of how late a frame was shown after its time, and the
// processor time the whole process spent per frame of the clip (decoding, converting and the
// look, on every thread), which tells how much of a smaller machine the preview needs. A
// clip with a dropped frame counts as missed, like a time over its target. Needs
// ORVANE_TEST_MEDIA and the ffmpeg tool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchTargets.h"
#include "bench/LookBenchSupport.h"
#include "bench/Percentile.h"
#include "catalog/CatalogDocuments.h"
#include "editor/VideoPreview.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/image/PixelMemory.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench_support::percentile;

constexpr double kSeconds = 6;
constexpr int kFramesPerSecond = 30;
const img::Size kViewport{1280, 720};

fs::path workDirectory() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("orvane-video-preview-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The phone movie looped to kSeconds at `height` lines, 30 frames a second, H.264 as a
// camera writes it. Empty when the movie or ffmpeg is missing.
fs::path clip(int height) {
  const char* media = std::getenv("ORVANE_TEST_MEDIA");
  const fs::path movie = media ? fs::path(media) / "VID_20191220_170832.mp4" : fs::path();
  const fs::path out = workDirectory() / ("clip" + std::to_string(height) + ".mp4");
  if (fs::exists(out)) return out;
  if (movie.empty() || !fs::exists(movie)) return {};
  const std::string command = "ffmpeg -v error -y -stream_loop -1 -i '" + movie.string() + "' -t " +
                              std::to_string(kSeconds) + " -vf scale=-2:" + std::to_string(height) +
                              ":flags=lanczos,fps=" + std::to_string(kFramesPerSecond) + " -c:v libx264 -preset veryfast -b:v " +
                              (height > 1080 ? "40M" : "16M") + " -pix_fmt yuv420p -an '" + out.string() + "'";
  return std::system(command.c_str()) == 0 ? out : fs::path();
}

// Dropped frames by benchmark, checked after the run: a benchmark stopped with an error
// would not report its figures.
std::map<std::string, std::int64_t>& droppedFrames() {
  static std::map<std::string, std::int64_t> dropped;
  return dropped;
}

// Processor seconds of the whole process so far, on all its threads.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void playOnce(benchmark::State& benchmarkState, const char* name, int height) {
  const fs::path file = clip(height);
  if (file.empty()) return benchmarkState.SkipWithError("no clip: needs ORVANE_TEST_MEDIA and the ffmpeg tool");
  const auto asset = media::Asset::open(file);
  if (!asset) return benchmarkState.SkipWithError("the clip cannot be opened");

  orvane::PipelineStateManager state;
  bench_support::startTypicalVideoSession(state, asset, [](orvane::QELToolContainer& tools) {
    bench_support::setSlider(tools, "POST-WARMTH", 20);
  });

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<double> makeMs, lateMs;
  bool first = false;
  std::unique_ptr<orvane::VideoPreview> preview;
  orvane::VideoPreview::Callbacks callbacks;
  callbacks.frameReady = [&] {
    std::lock_guard lock(mutex);
    first = true;
    changed.notify_all();
  };
  callbacks.frameTimed = [&](double making, double late) {
    std::lock_guard lock(mutex);
    makeMs.push_back(making * 1000);
    lateMs.push_back(late * 1000);
  };

  double processor = 0;
  for (auto _ : benchmarkState) {
    {
      std::unique_lock lock(mutex);
      preview = std::make_unique<orvane::VideoPreview>(state, asset, kViewport, callbacks);
      changed.wait(lock, [&] { return first; });
      processor = processorSeconds();
      preview->play();
    }
    // One pass: until the clock is back at the start after the end.
    double last = 0;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const double now = preview->currentTime().seconds();
      if (now + 1 < last) break;
      last = now;
    }
    preview->pause();
    processor = processorSeconds() - processor;
    benchmarkState.SetIterationTime(percentile(makeMs, 0.95) / 1000);
  }
  const std::int64_t dropped = preview->droppedFrames(), shown = preview->framesShown();
  preview.reset();
  benchmarkState.counters["frames_shown"] = double(shown);
  benchmarkState.counters["dropped"] = double(dropped);
  benchmarkState.counters["median_ms"] = percentile(makeMs, 0.5);
  benchmarkState.counters["p95_ms"] = percentile(makeMs, 0.95);
  benchmarkState.counters["late_p95_ms"] = percentile(lateMs, 0.95);
  benchmarkState.counters["cpu_ms_per_frame"] = processor * 1000 / (kSeconds * kFramesPerSecond);
  droppedFrames()[name] = dropped;
}

void BM_Preview1080p30(benchmark::State& state) { playOnce(state, "BM_Preview1080p30", 1080); }
void BM_Preview2160p30(benchmark::State& state) { playOnce(state, "BM_Preview2160p30", 2160); }
BENCHMARK(BM_Preview1080p30)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview2160p30)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  img::keepFreedPictureMemory();  // as the application does
  const int result = bench_support::runWithTargets(
      argc, argv,
      {bench_support::atMostMs("BM_Preview1080p30",
                               "1080p30 preview, typical look at 1280x720: every frame shown at its time, "
                               "95 % of frames made within a frame's time (33 ms)",
                               1000.0 / 30),
       bench_support::atMostMs("BM_Preview2160p30",
                               "4K30 preview, typical look at 1280x720: in real time (no frame dropped), "
                               "95 % of frames made within a frame's time (33 ms)",
                               1000.0 / 30)});
  fs::remove_all(workDirectory());
  int missed = 0;
  for (const auto& [name, dropped] : droppedFrames()) {
    std::printf("%s %s: %lld frames dropped\n", dropped == 0 ? "met:    " : "NOT MET:", name.c_str(),
                static_cast<long long>(dropped));
    missed += dropped != 0;
  }
  return result != 0 || missed != 0 ? 1 : 0;
}
