// The edit strip's thumbnails: one edit's look rendered at the strip's size (192 pixels
// on the long side, a 2x screen) from a phone's 1170 x 1560 viewport copy, with a film
// and grain; and the editor's tool change to its new frame while the thumbnails of 30
// edits render beside it, against the same change with nothing beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "bench/ImageBenchSupport.h"
#include "catalog/LookCapture.h"
#include "catalog/PresetManager.h"
#include "editor/EditThumbnails.h"
#include "editor/EditorSession.h"
#include "platform/image/io/ImageWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Members are initialised in declaration order, so state and presets must stay above the session
// built from them. The frame sink captures this, so an opened Editor must not be moved.
struct Editor {
  orvane::PipelineStateManager state;
  orvane::PresetManager presets;
  orvane::EditorSession session{state, presets};
  std::mutex mutex;
  std::condition_variable arrived;
  std::uint64_t frames = 0;

  bool open(benchmark::State& run) {
    // The final 0 keeps a TMPDIR that is already set. This has to run before
    // temp_directory_path(), which reads the variable.
    setenv("TMPDIR", "/tmp", 0);
    const auto file = std::filesystem::temp_directory_path() / "orvane-thumbnail-bench-12mp.jpg";
    // The JPEG stays on disk and later runs reuse it, so a change to its size or content takes
    // effect only once the old file is gone or the name changes.
    if (!std::filesystem::exists(file))
      img::writeImage(bench_support::photo(3000, 4000, img::PixelFormat::RGBA8), file, img::WriteFormat::JPEG,
                      img::Properties::object());
    orvane::OpeningOptions options;
    options.screen = {390, 844, 3, 3, device::Idiom::Phone};
    orvane::EditorSource source;
    source.file = file;
    if (!session.open(source, options)) {
      run.SkipWithError(session.error().c_str());
      return false;
    }
    session.setFrameSink([this](orvane::EditorSession::Frame) {
      std::lock_guard lock(mutex);
      ++frames;
      arrived.notify_all();
    });
    return true;
  }
  // Reads the frame count before making the request, so a frame that arrives before the wait
  // begins still ends it. The mutex is free during the request because the sink needs it to count.
  void change(int position) {
    std::uint64_t before;
    {
      std::lock_guard lock(mutex);
      before = frames;
    }
    session.setSliderPosition("FADE", position, false, nullptr);
    session.TriggerImageProcessing();
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return frames > before; });
  }
};

// Sets the look on the session itself and then captures it, so the session keeps the last
// variation's sliders. Variations 0 to 29 give FADE 20 to 49, all different; 30 would wrap to 20
// again.
orvane::QELEdit typicalEdit(orvane::EditorSession& session, int variation) {
  session.selectFilmNamed("Kiteday 100");
  for (const auto& [tool, position] : {std::pair{"GRAIN", 40}, {"FADE", 20 + variation % 30}, {"VIGNETTE", 40}})
    session.setSliderPosition(tool, position, false, nullptr);
  orvane::QELEdit edit;
  edit.uuid = "edit-" + std::to_string(variation);
  const orvane::FilmChoice film = session.chosenFilm();
  edit.qelPreset = orvane::ConstructLook(&session.tools(), false, {film.lookupName, film.displayName}, "");
  return edit;
}

}  // namespace

static void BM_EditThumbnail(benchmark::State& run) {
  Editor editor;
  if (!editor.open(run)) return;
  std::mutex mutex;
  std::condition_variable arrived;
  int made = 0;
  orvane::EditThumbnailRenderer renderer(editor.session.tools(), editor.session.films(), 192,
                                         [&](const std::string&, const std::string&, img::Bitmap) {
                                           std::lock_guard lock(mutex);
                                           ++made;
                                           arrived.notify_all();
                                         });
  // The lambda holds its own copy of the image object, taken here, so later calls do not read
  // editor.state.
  renderer.setPicture([picture = editor.state.unprocessedImage] { return picture; });
  const orvane::QELEdit edit = typicalEdit(editor.session, 0);
  renderer.render(edit);
  // Keeps the untimed first render from running into the first timed iteration.
  renderer.waitUntilIdle();
  for (auto _ : run) {
    std::unique_lock lock(mutex);
    const int wanted = made + 1;  // counted before asking, so that a quick answer is not missed
    lock.unlock();
    renderer.render(edit);
    lock.lock();
    arrived.wait(lock, [&] { return made >= wanted; });
  }
}

// Each iteration: one tool change to its frame; with `thumbnails` set, the thumbnails of
// 30 edits are asked for just before.
static void BM_ToolChangeWithThumbnailsBeside(benchmark::State& run) {
  Editor editor;
  if (!editor.open(run)) return;
  orvane::EditThumbnailRenderer renderer(editor.session.tools(), editor.session.films(), 192,
                                         [](const std::string&, const std::string&, img::Bitmap) {});
  renderer.setPicture([picture = editor.state.unprocessedImage] { return picture; });
  std::vector<orvane::QELEdit> edits;
  for (int i = 0; i < 30; ++i) edits.push_back(typicalEdit(editor.session, i));
  editor.change(10);
  std::vector<double> ms;
  int position = 0;
  for (auto _ : run) {
    if (run.range(0)) {
      // Drops what the previous iteration left waiting, so requests do not pile up from one
      // iteration to the next.
      renderer.cancelPending();
      for (const auto& edit : edits) renderer.render(edit);
    }
    // Started after the thumbnails are queued: median_ms leaves out the queueing, which the
    // benchmark's own time includes.
    const auto started = Clock::now();
    // Positions run 11, 12 up to 49, then 10, so each differs from the one before, including the
    // untimed 10.
    editor.change(10 + (++position % 40));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  }
  std::sort(ms.begin(), ms.end());
  // With an even count this takes the upper middle value: of 4 times, the third smallest.
  run.counters["median_ms"] = ms[ms.size() / 2];
  renderer.cancelPending();
}

// Real time, because the benchmark thread mostly sleeps in a wait and its CPU time would miss work
// done on other threads.
BENCHMARK(BM_EditThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolChangeWithThumbnailsBeside)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
