// The filter chain as the editor and the exporter run it: a preview of the viewport copy
// of a 12-megapixel portrait photo (1169 x 1559) with a typical look, and full-resolution
// renders of a 24-megapixel photo with a film alone and with the typical look (a film at
// strength 80, grain, fade, vignette, clarity, sharpen), rendered to RGBA8.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "bench/BenchTargets.h"
#include "bench/LookBenchSupport.h"
#include "catalog/CatalogDocuments.h"
#include "pipeline/FilterChain.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/RawDevelopment.h"
#include "bench/ImageBenchSupport.h"
#include "platform/image/io/ImageFile.h"
#include "platform/raw/RawDecoder.h"

namespace {

struct Session {
  orvane::PipelineStateManager state;
  Session(const img::Bitmap& large, bool typical) {
    setenv("TMPDIR", "/tmp", 0);
    std::optional<orvane::QELToolContainer> tools;
    orvane::deserialiseTools(tools, false, false);
    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_2.png");
    state.makeContext(false);
    state.unprocessedImageLarge = large;
    orvane::preparePhoneViewport(state, large, {390, 844, 3, 3, device::Idiom::Phone}, 5);
    state.currentLookupName = "neg_kiteday100.png";
    if (typical) {
      bench_support::setTypicalPhotoLook(*tools);
    }
    state.qelToolContainer = tools;
  }
  void render(bool preview) {
    const img::Image out = orvane::HelperManager::processCoreImageFiltersInnerFunction(preview, state, {}, false);
    const img::Rect e = out.extent();
    img::Bitmap bitmap = img::Bitmap::make(int(e.width), int(e.height), img::PixelFormat::RGBA8);
    state.context->render(out, e, bitmap);
  }
};

}  // namespace

// After the first render of a session (which makes the grain texture), as a slider drag
// redraws.
static void BM_PreviewTypicalLook12MP(benchmark::State& run) {
  Session s(bench_support::photo(3000, 4000, img::PixelFormat::RGBA8), true);
  s.render(true);
  for (auto _ : run) s.render(true);
}
static void BM_FullResFilmOnly24MP(benchmark::State& run) {
  Session s(bench_support::photo(6000, 4000, img::PixelFormat::RGBA8), false);
  for (auto _ : run) s.render(false);
}
static void BM_FullResTypicalLook24MP(benchmark::State& run) {
  Session s(bench_support::photo(6000, 4000, img::PixelFormat::RGBA8), true);
  for (auto _ : run) s.render(false);
}
// Opens the Canon RAW file of the fetched test media (build/test-media, or the folder
// ORVANE_TEST_MEDIA names) as a RAW session does: the file read and developed once
// (unpacking, demosaicing, noise reduction), the session's source picture at full size and
// its viewport copy. False, with the benchmark marked as failed, when there is no file.
static bool openRawSession(Session& s, benchmark::State& run) {
  const char* media = std::getenv("ORVANE_TEST_MEDIA");
  const std::filesystem::path file = std::filesystem::path(media ? media : "build/test-media") / "IMG_5952.CR2";
  std::string error;
  const auto bytes = img::readFileBytes(file, &error);
  auto decoder = bytes ? raw::RawDecoderFilter::make(*bytes, &error) : nullptr;
  if (!decoder) {
    run.SkipWithError(("no RAW file (scripts/fetch-test-media.sh): " + error).c_str());
    return false;
  }
  s.state.isRAWMode = true;
  s.state.makeContext(true);
  s.state.rawFilter = decoder;
  s.state.unprocessedImageLarge = orvane::HelperManager::getUIImageForRaw(s.state);
  orvane::preparePhoneViewport(s.state, s.state.unprocessedImageLarge, {390, 844, 3, 3, device::Idiom::Phone}, 5);
  return true;
}

// A RAW preview after the first development (a slider drag in a RAW session): the
// decoder develops the kept sensor data at the preview's scale, then the chain runs with a
// film.
static void BM_RawPreviewAfterFirstDevelopment(benchmark::State& run) {
  Session s(img::Bitmap::make(1, 1, img::PixelFormat::RGBA8), false);
  if (!openRawSession(s, run)) return;
  s.state.currentLookupName = "neg_kiteday100.png";
  s.render(true);
  // BRIGHTNESS drives the decoder's exposure in a RAW session: moving it develops again.
  orvane::QELTool* brightness = orvane::toolNamed(&*s.state.qelToolContainer, "BRIGHTNESS");
  const float positions[2] = {brightness->rawDefaultValue, brightness->rawDefaultValue + 0.1f};
  int i = 0;
  for (auto _ : run) {
    brightness->rawCurrentValue = positions[++i % 2];
    s.render(true);
  }
}

// Opening a RAW photo: the development once, the source picture and the first preview.
static void BM_RawOpenToFirstPreview(benchmark::State& run) {
  for (auto _ : run) {
    Session s(img::Bitmap::make(1, 1, img::PixelFormat::RGBA8), false);
    if (!openRawSession(s, run)) return;
    s.render(true);
  }
}
// A full-resolution RAW development through the chain with the typical look, as an
// export of an open RAW photo runs it (the file already developed once).
static void BM_RawFullResTypicalLook(benchmark::State& run) {
  Session s(img::Bitmap::make(1, 1, img::PixelFormat::RGBA8), true);
  if (!openRawSession(s, run)) return;
  s.state.currentLookupName = "neg_kiteday100.png";
  for (auto _ : run) s.render(false);
}

BENCHMARK(BM_PreviewTypicalLook12MP)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullResFilmOnly24MP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullResTypicalLook24MP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawPreviewAfterFirstDevelopment)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawOpenToFirstPreview)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawFullResTypicalLook)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  return bench_support::runWithTargets(
      argc, argv,
      {bench_support::atMostMs("BM_PreviewTypicalLook12MP", "preview with the typical look at most 40 ms", 40),
       bench_support::atMostMs("BM_FullResTypicalLook24MP", "typical look at 24 MP at most 1.5 s", 1500),
       bench_support::atMostMs("BM_RawPreviewAfterFirstDevelopment", "RAW preview at most 100 ms", 100)});
}
