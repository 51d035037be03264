// The texture stages on the sizes they meet: grain on a 24-megapixel photo (a fresh
// texture, and the kept one) and on 1080p video frames (a new texture every frame), the
// vintage lens on 24 megapixels and on a 1080p frame, dust on 24 megapixels. Each
// iteration renders the stage's output to an RGBA8 bitmap.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "bench/BenchTargets.h"
#include "pipeline/DustStage.h"
#include "pipeline/GrainStage.h"
#include "pipeline/LensFilter.h"
#include "pipeline/PipelineStateManager.h"
#include "bench/ImageBenchSupport.h"

namespace {

// Built on the first call and shared by the benchmarks after that, since it takes 96 MB (6000 x
// 4000 x 4 bytes). The benchmarks first call it before their timed loop, so making it is not
// measured.
const img::Bitmap& photo24() {
  static const img::Bitmap b = bench_support::photo(6000, 4000, img::PixelFormat::RGBA8);
  return b;
}

const img::Bitmap& frame1080() {
  static const img::Bitmap b = bench_support::photo(1920, 1080, img::PixelFormat::RGBA8);
  return b;
}

// Builds a container with a single tool. DUST runs from -1 to 1 and other names from 0 to 1; the
// second value defaults to 1, the middle of 0.5 to 1.5.
orvane::QELToolContainer tool(const char* name, float value, float second = 1) {
  orvane::QELTool t;
  t.toolName = name;
  // Wrapping the literal in std::string compares the text; two plain char pointers would compare
  // addresses.
  t.minValue = name == std::string("DUST") ? -1 : 0, t.maxValue = 1, t.currentValue = value;
  t.minValue2 = 0.5f, t.maxValue2 = 1.5f, t.currentValue2 = second;
  return orvane::QELToolContainer{{t}};
}

struct Session {
  orvane::PipelineStateManager state;
  Session(bool video) {
    // The final 0 keeps a TMPDIR that is already set.
    setenv("TMPDIR", "/tmp", 0);
    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_2.png");
    state.makeContext(false);
    state.isVideo = video;
  }
  // Draws the whole image into a new bitmap of the size of `like`, of which only the width and
  // height are used. It needs the context made in the constructor, and the bitmap's allocation
  // counts in the measured time.
  void render(const img::Image& image, const img::Bitmap& like) {
    img::Bitmap out = img::Bitmap::make(like.width(), like.height(), img::PixelFormat::RGBA8);
    state.context->render(image, {0, 0, double(like.width()), double(like.height())}, out);
  }
};

}  // namespace

static void BM_Grain24MP_NewTexture(benchmark::State& run) {
  Session s(false);
  const img::Image picture = img::Image::fromBitmap(photo24());
  for (auto _ : run) {
    // Reset inside the loop, because each pass leaves a texture behind that the next would
    // otherwise reuse.
    s.state.grainTextureScaleCached = -1;  // as after a change of grain size
    s.render(orvane::HelperManager::ApplyGrainToCIImage(picture, true, tool("GRAIN", 0.5f), s.state, 1), photo24());
  }
}
static void BM_Grain24MP_KeptTexture(benchmark::State& run) {
  Session s(false);
  const img::Image picture = img::Image::fromBitmap(photo24());
  // An untimed call whose result is dropped: it leaves the grain texture in s.state for the timed
  // calls to reuse.
  orvane::HelperManager::ApplyGrainToCIImage(picture, true, tool("GRAIN", 0.5f), s.state, 1);
  for (auto _ : run)
    s.render(orvane::HelperManager::ApplyGrainToCIImage(picture, true, tool("GRAIN", 0.5f), s.state, 1), photo24());
}
static void BM_Grain1080pFrame(benchmark::State& run) {
  // Marks the session as video. The cached scale is not reset here, unlike in the new-texture
  // photo benchmark.
  Session s(true);
  const img::Image frame = img::Image::fromBitmap(frame1080());
  for (auto _ : run)
    s.render(orvane::HelperManager::ApplyGrainToCIImage(frame, true, tool("GRAIN", 0.5f), s.state, 1), frame1080());
}

static void lensAt(benchmark::State& run, const img::Bitmap& source) {
  Session s(false);
  const img::Image picture = img::Image::fromBitmap(source);
  // The blur follows the picture's long side, so both sizes get the same look: 30 for 6000 pixels,
  // 9.6 for 1920.
  const double longSide = std::max(source.width(), source.height());
  for (auto _ : run) {
    orvane::TransverseChromaticAberration lens;  // made for every render, as the chain does
    lens.setValue("inputImage", picture);
    lens.setValue("inputBlur", longSide * 0.005);
    s.render(lens.outputImage(), source);
  }
}
static void BM_Lens24MP(benchmark::State& run) { lensAt(run, photo24()); }
static void BM_Lens1080pFrame(benchmark::State& run) { lensAt(run, frame1080()); }

// The size is passed apart from the picture, so 6000 x 4000 here must stay equal to photo24's.
static void BM_Dust24MP(benchmark::State& run) {
  Session s(false);
  const img::Image picture = img::Image::fromBitmap(photo24());
  for (auto _ : run)
    s.render(orvane::HelperManager::ApplyDustToCIImage({6000, 4000}, picture, true, tool("DUST", 0.6f), s.state),
             photo24());
}

// The 24-megapixel benchmarks run a fixed three iterations to bound the total time; for the 1080p
// ones the library picks the count.
BENCHMARK(BM_Grain24MP_NewTexture)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Grain24MP_KeptTexture)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Grain1080pFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lens24MP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Lens1080pFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dust24MP)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  // Only the 24-megapixel lens has a target. The limit of 1000 ms is also written out in the text
  // as 1.0 s, so change both together.
  return bench_support::runWithTargets(argc, argv, {bench_support::atMostMs("BM_Lens24MP", "vintage lens at 24 MP at most 1.0 s", 1000)});
}
