// The image engine's speed targets, medians over repetitions on this machine:
//   CIColorCube (64) over 24 MP floats: at least 200 MP/s;
//   CIGaussianBlur over 24 MP: radius 100 at most 0.8 s, radius 2 at most 0.15 s;
//   the preview chain at 1170 x 1560 to RGBA8: at most 25 ms.
#include <benchmark/benchmark.h>

#include "bench/BenchTargets.h"
#include "bench/ImageBenchSupport.h"
#include "platform/image/Context.h"

using namespace bench_support;

namespace {

constexpr int k24W = 6000, k24H = 4000;  // 24 megapixels

// Built on the first call and then shared by the colour cube and blur benchmarks, so the picture
// is generated once, outside their timed loops. At four floats a pixel it takes about 384 MB,
// which stays allocated until the program exits.
const img::Bitmap& photo24Float() {
  static const img::Bitmap b = photo(k24W, k24H, img::PixelFormat::RGBAf);
  return b;
}

}  // namespace

static void BM_ColorCube64_24MP(benchmark::State& state) {
  const img::Image source = img::Image::fromBitmap(photo24Float());
  // The dimension has to agree with the table: filmCube() defaults to 64 cells a side, with four
  // floats in each.
  const img::Image out = make("CIColorCube", source, {{"inputCubeDimension", 64.0}, {"inputCubeData", filmCube()}})->outputImage();
  const img::Context context({img::WorkingSpace::DeviceRGB, img::WorkingFormat::RGBAf, img::ColorSpace::SRGB});
  img::Bitmap destination = img::Bitmap::make(k24W, k24H, img::PixelFormat::RGBAf);
  for (auto _ : state) context.render(out, source.extent(), destination);
  // kIsRate divides the total by the elapsed time, which is wall time here because of UseRealTime.
  // Ten iterations in 1.2 s give 240 / 1.2 = 200 MP/s.
  state.counters["MP/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ColorCube64_24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly();

static void BM_GaussianBlur_24MP(benchmark::State& state) {
  const img::Image source = img::Image::fromBitmap(photo24Float());
  // range(0) is the blur radius, 2 or 100 from the Arg calls below. It also becomes part of the
  // benchmark's name, which is how main sets a separate limit for each radius.
  const img::Image out = make("CIGaussianBlur", source, {{"inputRadius", double(state.range(0))}})->outputImage();
  const img::Context context({img::WorkingSpace::DeviceRGB, img::WorkingFormat::RGBAf, img::ColorSpace::SRGB});
  img::Bitmap destination = img::Bitmap::make(k24W, k24H, img::PixelFormat::RGBAf);
  for (auto _ : state) context.render(out, source.extent(), destination);
}
BENCHMARK(BM_GaussianBlur_24MP)->Arg(2)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly();

static void BM_PreviewChain(benchmark::State& state) {
  const int w = 1170, h = 1560;
  // photo() is deterministic, so source and grain hold identical pixels. They are still separate
  // bitmaps, and the blends read two inputs as they would with a real grain picture.
  const img::Image source = img::Image::fromBitmap(photo(w, h, img::PixelFormat::RGBA8));
  const img::Image grain = img::Image::fromBitmap(photo(w, h, img::PixelFormat::RGBA8));
  const img::Image chain = previewChain(source, grain, filmCube());
  const img::Context context;
  img::Bitmap destination = img::Bitmap::make(w, h, img::PixelFormat::RGBA8);
  for (auto _ : state) context.render(chain, source.extent(), destination);
}
// ReportAggregatesOnly leaves the single runs out of the report and keeps figures such as the
// median of the five.
BENCHMARK(BM_PreviewChain)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

// Targets find their benchmarks by name, so renaming a function or changing a blur Arg needs the
// same change in these strings.
int main(int argc, char** argv) {
  return bench_support::runWithTargets(argc, argv,
                                       {bench_support::atMostMs("BM_ColorCube64_24MP", "colour cube at 200 MP/s or more (24 MP in 120 ms)", 120),
                                        bench_support::atMostMs("BM_GaussianBlur_24MP/2", "blur radius 2 at 24 MP at most 0.15 s", 150),
                                        bench_support::atMostMs("BM_GaussianBlur_24MP/100", "blur radius 100 at 24 MP at most 0.8 s", 800),
                                        bench_support::atMostMs("BM_PreviewChain", "preview chain at 1170 x 1560 at most 25 ms", 25)});
}
