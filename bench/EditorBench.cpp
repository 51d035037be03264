// The editor session as the screen drives it: opening a 24-megapixel JPEG, a 24-megapixel
// RAW photo (a Bayer DNG written here), the Canon RAW photo (8 megapixels) and the 1080p
// phone movie of the test media up to the first finished viewport frame; the time from a
// tool value change to its new frame at the viewport's size (a phone's 1170 x 1560 box);
// and the render backlog while a slider moves 60 times a second for 5 seconds, with the
// values coalesced at the input as the strips deliver them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "bench/BenchTargets.h"
#include "bench/ImageBenchSupport.h"
#include "catalog/PresetManager.h"
#include "editor/EditorSession.h"
#include "editor/InputCoalescer.h"
#include "editor/VideoPreview.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/support/DngWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

device::Screen phone() { return {390, 844, 3, 3, device::Idiom::Phone}; }

// Frames handed over by the session, counted so that a caller can wait for the next.
struct FrameCounter {
  std::mutex mutex;
  std::condition_variable arrived;
  std::uint64_t frames = 0;

  void attach(orvane::EditorSession& session) {
    session.setFrameSink([this](orvane::EditorSession::Frame) {
      std::lock_guard lock(mutex);
      ++frames;
      arrived.notify_all();
    });
  }
  std::uint64_t count() {
    std::lock_guard lock(mutex);
    return frames;
  }
  void waitFor(std::uint64_t count) {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return frames >= count; });
  }
};

struct Editor {
  orvane::PipelineStateManager state;
  orvane::PresetManager presets;
  orvane::EditorSession session{state, presets};
  FrameCounter counter;

  bool open(const std::filesystem::path& file, benchmark::State& run) {
    orvane::OpeningOptions options;
    options.screen = phone();
    orvane::EditorSource source;
    source.file = file;
    if (!session.open(source, options)) {
      run.SkipWithError(session.error().c_str());
      return false;
    }
    counter.attach(session);
    return true;
  }
  // A film at strength 80 with grain, fade, vignette, clarity and sharpen.
  void typicalLook() {
    session.selectFilmNamed("Kiteday 100");
    for (const auto& [tool, position] : {std::pair{"STRENGTH", 80}, {"GRAIN", 40}, {"FADE", 30}, {"VIGNETTE", 40},
                                         {"CLARITY", 30}, {"SHARPEN", 20}})
      session.setSliderPosition(tool, position, false, nullptr);
  }
  void renderAndWait() {
    const std::uint64_t before = counter.count();
    session.TriggerImageProcessing();
    counter.waitFor(before + 1);
  }
};

const std::filesystem::path& jpeg24MP() {
  static const std::filesystem::path file = [] {
    setenv("TMPDIR", "/tmp", 0);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "orvane-editor-bench-24mp.jpg";
    img::writeImage(bench_support::photo(6000, 4000, img::PixelFormat::RGBA8), path, img::WriteFormat::JPEG,
                    img::Properties::object());
    return path;
  }();
  return file;
}

// 6000 x 4000 16-bit samples in an RGGB mosaic, uncompressed, of the same picture as the
// JPEG; the camera's colours are linear sRGB under a daylight white balance.
const std::filesystem::path& raw24MP() {
  static const std::filesystem::path file = [] {
    setenv("TMPDIR", "/tmp", 0);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "orvane-editor-bench-24mp.dng";
    testing_support::DngPicture dng;
    dng.width = 6000, dng.height = 4000;
    dng.colorMatrix1 = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};
    dng.asShotNeutral = {0.55, 1.0, 0.72};
    const img::Bitmap picture = bench_support::photo(dng.width, dng.height, img::PixelFormat::RGBA8);
    dng.samples.reserve(std::size_t(dng.width) * std::size_t(dng.height));
    for (int y = 0; y < dng.height; ++y)
      for (int x = 0; x < dng.width; ++x) {
        const int site = y % 2 == 0 && x % 2 == 0 ? 0 : y % 2 == 1 && x % 2 == 1 ? 2 : 1;
        const double linear = std::pow(picture.row(y)[4 * x + site] / 255.0, 2.2);
        dng.samples.push_back(std::uint16_t(std::lround(linear * dng.asShotNeutral[std::size_t(site)] * 60000)));
      }
    const std::vector<std::uint8_t> bytes = testing_support::dngBytes(dng);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }();
  return file;
}

std::filesystem::path testMedia(const char* name) {
  const char* media = std::getenv("ORVANE_TEST_MEDIA");
  return std::filesystem::path(media ? media : "build/test-media") / name;
}

}  // namespace

// Each iteration a new session opens the photo and renders its first viewport frame.
static void openToFirstFrame(benchmark::State& run, const std::filesystem::path& file) {
  for (auto _ : run) {
    Editor editor;
    if (!editor.open(file, run)) return;
    editor.renderAndWait();
  }
}

static void BM_OpenToFirstFrameJpeg24MP(benchmark::State& run) { openToFirstFrame(run, jpeg24MP()); }
static void BM_OpenToFirstFrameRaw24MP(benchmark::State& run) { openToFirstFrame(run, raw24MP()); }
static void BM_OpenToFirstFrameRaw(benchmark::State& run) { openToFirstFrame(run, testMedia("IMG_5952.CR2")); }

// The phone movie of the test media (1920 x 1080): the session opened as a video, then
// the preview's first frame through the chain at the viewport's size.
static void BM_OpenToFirstFrameVideo1080p(benchmark::State& run) {
  for (auto _ : run) {
    Editor editor;
    orvane::OpeningOptions options;
    options.screen = phone();
    orvane::EditorSource source;
    source.file = testMedia("VID_20191220_170832.mp4");
    source.video = true;
    if (!editor.session.open(source, options)) return run.SkipWithError(editor.session.error().c_str());
    std::mutex mutex;
    std::condition_variable arrived;
    bool ready = false;
    orvane::VideoPreview preview(editor.state, editor.state.avAsset, {1170, 1560},
                                 {[&] {
                                    std::lock_guard lock(mutex);
                                    ready = true;
                                    arrived.notify_all();
                                  },
                                  {},
                                  {}});
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return ready; });
  }
}

// One iteration: a tool value changes and its frame arrives. The median and the 95th
// percentile of the iterations are reported as counters.
static void BM_ToolChangeToNewFrame(benchmark::State& run) {
  Editor editor;
  if (!editor.open(jpeg24MP(), run)) return;
  editor.typicalLook();
  editor.renderAndWait();  // the first render makes the grain texture
  std::vector<double> ms;
  int position = 0;
  for (auto _ : run) {
    const std::uint64_t before = editor.counter.count();
    const auto started = Clock::now();
    editor.session.setSliderPosition("FADE", 10 + (++position % 40), false, nullptr);
    editor.session.TriggerImageProcessing(orvane::EditorSession::RenderKind::SliderDrag);
    editor.counter.waitFor(before + 1);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  }
  std::sort(ms.begin(), ms.end());
  run.counters["median_ms"] = ms[ms.size() / 2];
  run.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

// A slider moving 60 times a second for 5 seconds: each value goes through the input
// coalescer; a drawn frame lets the next one through. The most requests ever waiting on
// the render queue is reported, and more than 2 fails the benchmark.
static void BM_RenderBacklogAt60Hz(benchmark::State& run) {
  Editor editor;
  if (!editor.open(jpeg24MP(), run)) return;
  editor.typicalLook();
  editor.renderAndWait();
  int delivered = 0;
  for (auto _ : run) {
    orvane::InputCoalescer<int> coalescer([&](const int& position) {
      ++delivered;
      editor.session.setSliderPosition("GRAIN", position, false, nullptr);
      editor.session.TriggerImageProcessing(orvane::EditorSession::RenderKind::SliderDrag);
    });
    std::uint64_t seen = editor.counter.count();
    const auto started = Clock::now();
    for (int tick = 0; tick < 300; ++tick) {
      std::this_thread::sleep_until(started + std::chrono::microseconds(16667 * tick));
      {
        std::lock_guard lock(editor.counter.mutex);
        for (; seen < editor.counter.frames; ++seen) coalescer.frameDrawn();
      }
      const int position = 10 + tick % 80;
      tick == 299 ? coalescer.finish(position) : coalescer.offer(position);
    }
    while (coalescer.hasPending() || editor.session.rendersWaiting() > 0) {
      editor.session.waitForRenders();
      std::lock_guard lock(editor.counter.mutex);
      for (; seen < editor.counter.frames; ++seen) coalescer.frameDrawn();
    }
  }
  run.counters["max_backlog"] = editor.session.mostRendersWaiting();
  run.counters["values_rendered"] = delivered;
  if (editor.session.mostRendersWaiting() > 2) run.SkipWithError("the render backlog exceeded 2 requests");
}

BENCHMARK(BM_OpenToFirstFrameJpeg24MP)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenToFirstFrameRaw24MP)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OpenToFirstFrameRaw)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OpenToFirstFrameVideo1080p)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ToolChangeToNewFrame)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();
BENCHMARK(BM_RenderBacklogAt60Hz)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  return bench_support::runWithTargets(
      argc, argv,
      {bench_support::atMostMs("BM_ToolChangeToNewFrame", "tool change to new frame at most 50 ms on average", 50),
       bench_support::atMostMs("BM_RenderBacklogAt60Hz", "60 Hz slider for 5 s with a backlog of at most 2", 6000)});
}
