// The film stage as a render meets it: blend the film with the identity by the
// strength, rasterise and convert the table, then apply the 64³ cube, for a preview
// (1169 x 1559) and for a 1080p video frame, with the blended-cube cache on and off.
#include <benchmark/benchmark.h>

#include "bench/BenchTargets.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/PipelineStateManager.h"
#include "bench/ImageBenchSupport.h"

namespace {

void filmStage(benchmark::State& run, int width, int height, bool cached) {
  orvane::PipelineStateManager state;
  state.makeContext(false);
  state.colorMatrix1CoreImage->setValue("inputAVector", img::Vector{0, 0, 0, 0.8});
  orvane::setFilmCubeCacheEnabled(cached);
  const img::Image picture = img::Image::fromBitmap(bench_support::photo(width, height, img::PixelFormat::RGBA8));
  img::Bitmap out = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  for (auto _ : run) {
    const img::Image graded = orvane::HelperManager::ApplyIntensity(
        "lookup.png", "neg_kiteday100.png", *state.colorMatrix1CoreImage, *state.lookupCoreImage, picture,
        state.colorSpace, *state.context, *state.sourceOverCompositing);
    state.context->render(graded, {0, 0, double(width), double(height)}, out);
  }
  orvane::setFilmCubeCacheEnabled(true);
}

}  // namespace

static void BM_FilmStagePreview_Fresh(benchmark::State& s) { filmStage(s, 1169, 1559, false); }
static void BM_FilmStagePreview_Cached(benchmark::State& s) { filmStage(s, 1169, 1559, true); }
static void BM_FilmStageVideoFrame_Fresh(benchmark::State& s) { filmStage(s, 1920, 1080, false); }
static void BM_FilmStageVideoFrame_Cached(benchmark::State& s) { filmStage(s, 1920, 1080, true); }
BENCHMARK(BM_FilmStagePreview_Fresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmStagePreview_Cached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmStageVideoFrame_Fresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmStageVideoFrame_Cached)->Unit(benchmark::kMillisecond);

// The cache spares the blend, the rasterising and the conversion of the table on every
// render after the first: what is left is applying the cube.
int main(int argc, char** argv) {
  return bench_support::runWithTargets(
      argc, argv,
      {bench_support::atMostTimes("BM_FilmStagePreview_Cached", "preview film stage with the cache at most 0.7 of its time without",
                                   "BM_FilmStagePreview_Fresh", 0.7),
       bench_support::atMostTimes("BM_FilmStageVideoFrame_Cached",
                                   "video-frame film stage with the cache at most 0.7 of its time without",
                                   "BM_FilmStageVideoFrame_Fresh", 0.7)});
}
