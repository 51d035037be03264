// Zooming the editor's preview. The full-resolution drawing of the visible region of a
// 24-megapixel photo (6000 x 4000, generated) with the typical look (film at 80 %, grain,
// fade, vignette, clarity, sharpen), as the editor's render queue makes it one second
// after the last gesture: at 100 % and at the zoom limit in a phone's 1170 x 1560
// viewport, at 100 % in a tablet's 2388 x 1668 one, at 100 % of a photo straightened by
// 5 degrees, and at 100 % of the test media's RAW file. The working copy a crop's "use"
// draws. And the frames of a pinch: the preview drawn through the render view's
// transform alone, 240 frames zooming from 1 to 4 and back, at the phone's and the
// tablet's size in pixels (mean and 95th percentile of one frame's paint).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdlib.h>
#include <vector>

#include "bench/BenchTargets.h"
#include "bench/ImageBenchSupport.h"
#include "bench/LookBenchSupport.h"
#include "catalog/CatalogDocuments.h"
#include "catalog/PresetManager.h"
#include "editor/CropDescription.h"
#include "editor/EditorSession.h"
#include "pipeline/FilterChain.h"
#include "pipeline/ImageSizing.h"
#include "ui/editor/RenderView.h"

namespace {

struct ZoomSession {
  orvane::PipelineStateManager state;
  orvane::PresetManager presets;
  orvane::EditorSession session{state, presets};
  img::Size hiRes;

  explicit ZoomSession(img::Size viewport, double straighten = 0) {
    setenv("TMPDIR", "/tmp", 0);
    std::optional<orvane::QELToolContainer> tools;
    orvane::deserialiseTools(tools, false, false);
    bench_support::setTypicalPhotoLook(*tools);
    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_2.png");
    state.makeContext(false);
    state.qelToolContainer = tools;
    state.currentLookupName = "neg_kiteday100.png";
    state.unprocessedImageLarge = bench_support::photo(6000, 4000, img::PixelFormat::RGBA8);
    if (straighten != 0) {
      std::string error;
      const auto crop = orvane::parseCrop("angle=" + std::to_string(straighten), {6000, 4000}, &error);
      session.setCropTool(std::make_shared<orvane::StoredCrop>(*crop));
    }
    state.viewportSize = viewport;
    orvane::refitViewportCopy(state);
    hiRes = orvane::sharedImageProcessingManager().CropRotateThenUpdateHiResSizeThenSetViewportSizeAndVpRatioForPinch2Zoom(
        state);
    // The editor has drawn the preview first (which makes the grain texture).
    const img::Image preview = orvane::HelperManager::processCoreImageFiltersInnerFunction(true, state, {}, false);
    state.renderContext().render(preview, preview.extent());
    state.isPinch2ZoomEnabled = true;
  }

  // The region shown at `zoom` (1: 100 %), centred on the photo's (`shift`) pixels off its middle.
  img::Rect region(double zoom, double shift) const {
    const double w = state.viewportSize.width / zoom, h = state.viewportSize.height / zoom;
    return {std::round(hiRes.width / 2 - w / 2 + shift), std::round(hiRes.height / 2 - h / 2 + shift), std::round(w),
            std::round(h)};
  }
};

// Zoom 1 is 100 %, zoom 2 the limit (two viewport pixels a photo pixel).
void zoomRegion(benchmark::State& run, img::Size viewport, double zoom, double straighten) {
  ZoomSession s(viewport, straighten);
  int i = 0;
  for (auto _ : run) {
    // A new position each time, as after every gesture.
    const img::Bitmap drawn = s.session.renderZoomFrame(s.region(zoom, (i++ % 2) * 40.0));
    if (drawn.empty()) run.SkipWithError("the zoomed region was not drawn");
    benchmark::DoNotOptimize(drawn.width());
  }
  run.counters["region_MP"] = s.region(zoom, 0).width * s.region(zoom, 0).height / 1e6;
}

void BM_ZoomRegion24MP_Phone100(benchmark::State& run) { zoomRegion(run, {1170, 1560}, 1, 0); }
void BM_ZoomRegion24MP_PhoneLimit(benchmark::State& run) { zoomRegion(run, {1170, 1560}, 2, 0); }
void BM_ZoomRegion24MP_Tablet100(benchmark::State& run) { zoomRegion(run, {2388, 1668}, 1, 0); }
void BM_ZoomRegion24MP_Straightened100(benchmark::State& run) { zoomRegion(run, {1170, 1560}, 1, 5); }

// The Canon RAW file of the test media (3504 x 2336), developed again at full scale for
// the region, with the typical look.
void BM_ZoomRegionRaw_Phone100(benchmark::State& run) {
  const char* media = std::getenv("ORVANE_TEST_MEDIA");
  const std::filesystem::path file = std::filesystem::path(media ? media : "build/test-media") / "IMG_5952.CR2";
  orvane::PipelineStateManager state;
  orvane::PresetManager presets;
  orvane::EditorSession session(state, presets);
  orvane::EditorSource source;
  source.file = file;
  if (!session.open(source, {})) return run.SkipWithError(("no RAW file: " + session.error()).c_str());
  bench_support::setTypicalPhotoLook(session.tools());
  state.viewportSize = {1170, 1560};
  orvane::refitViewportCopy(state);
  const img::Size hiRes =
      orvane::sharedImageProcessingManager().CropRotateThenUpdateHiResSizeThenSetViewportSizeAndVpRatioForPinch2Zoom(state);
  state.isPinch2ZoomEnabled = true;
  int i = 0;
  for (auto _ : run) {
    const double shift = (i++ % 2) * 40.0;
    const img::Bitmap drawn = session.renderZoomFrame(
        {std::round(hiRes.width / 2 - 585 + shift), std::round(hiRes.height / 2 - 780), 1170, 1560});
    if (drawn.empty()) run.SkipWithError("the zoomed region was not drawn");
  }
}

// "use" in the crop panel: the editor's new working copy, the straightened crop drawn
// straight from the 24-megapixel photo at the viewport's fit (on the interface thread).
void BM_CropApplied24MP(benchmark::State& run) {
  ZoomSession s({1170, 1560});
  for (auto _ : run) {
    std::string error;
    const auto crop = orvane::parseCrop("ratio=4:5,angle=" + std::to_string(2 + run.iterations() % 2), {6000, 4000}, &error);
    s.session.setCropTool(std::make_shared<orvane::StoredCrop>(*crop));
    s.session.cropRotateResult(true);
    benchmark::DoNotOptimize(s.state.unprocessedImage.width());
  }
}

// One frame of a pinch: the preview painted through a new view transform.
void gestureFrames(benchmark::State& run, QSize size) {
  ZoomSession s({double(size.width()), double(size.height())});
  orvane::ui::RenderView view;
  view.resize(size);
  view.present(s.state.unprocessedImage);
  QImage target(size, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> frames;
  int i = 0;
  for (auto _ : run) {
    const double k = (i % 240) < 120 ? (i % 120) / 120.0 : 1 - (i % 120) / 120.0;
    const double zoom = 1 + 3 * k;
    ++i;
    const auto start = std::chrono::steady_clock::now();
    view.setViewTransform(orvane::zoomTransform(zoom, 20 * k, -15 * k));
    view.render(&target);
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) run.counters["p95_ms"] = frames[std::size_t(0.95 * double(frames.size() - 1))];
}

void BM_GestureFrame_Phone(benchmark::State& run) { gestureFrames(run, {1170, 1560}); }
void BM_GestureFrame_Tablet(benchmark::State& run) { gestureFrames(run, {2388, 1668}); }

}  // namespace

BENCHMARK(BM_ZoomRegion24MP_Phone100)->Unit(benchmark::kMillisecond)->Iterations(12)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_ZoomRegion24MP_PhoneLimit)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_ZoomRegion24MP_Tablet100)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_ZoomRegion24MP_Straightened100)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_ZoomRegionRaw_Phone100)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_CropApplied24MP)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_GestureFrame_Phone)->Unit(benchmark::kMillisecond)->Iterations(240);
BENCHMARK(BM_GestureFrame_Tablet)->Unit(benchmark::kMillisecond)->Iterations(240);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return bench_support::runWithTargets(
      argc, argv,
      {bench_support::atMostMs("BM_ZoomRegion24MP_Phone100", "zoomed region of 24 MP at 100 % at most 150 ms", 150),
       bench_support::atMostMs("BM_GestureFrame_Phone", "a pinch's frame at the display rate (16.7 ms)", 16.7),
       bench_support::atMostMs("BM_GestureFrame_Tablet", "a pinch's frame at the display rate (16.7 ms)", 16.7)});
}
