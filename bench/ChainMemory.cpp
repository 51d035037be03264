// Peak memory of rendering the preview chain at 48 megapixels to an RGBA8 bitmap, beyond
// the inputs. Target: at most three times the output bitmap. Prints the figures and
// exits 1 when over.
#include <sys/resource.h>

#include <cstdio>

#include "bench/ImageBenchSupport.h"
#include "platform/image/Context.h"

namespace {

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main() {
  const int w = 8000, h = 6000;
  const img::Bitmap source = bench_support::photo(w, h, img::PixelFormat::RGBA8);
  const img::Bitmap grain = bench_support::photo(w, h, img::PixelFormat::RGBA8);
  const img::Data cube = bench_support::filmCube();
  const img::Image chain =
      bench_support::previewChain(img::Image::fromBitmap(source), img::Image::fromBitmap(grain), cube);
  img::Bitmap output = img::Bitmap::make(w, h, img::PixelFormat::RGBA8);
  // Touch the output so its pages count before the baseline.
  for (int y = 0; y < h; ++y) output.row(y)[0] = 1;
  const double before = peakMiB();
  const img::Context context;
  if (!context.render(chain, {0, 0, double(w), double(h)}, output)) return 2;
  const double after = peakMiB();
  const double outputMiB = double(w) * h * 4 / (1024.0 * 1024.0);
  std::printf("output bitmap %.0f MiB; peak before render %.0f MiB, after %.0f MiB; render added %.0f MiB (%.2fx the output)\n",
              outputMiB, before, after, after - before, (after - before) / outputMiB);
  return (after - before) + outputMiB <= 3 * outputMiB ? 0 : 1;
}
