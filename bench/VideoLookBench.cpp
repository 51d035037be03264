// The video look alone: every frame of a clip decoded to BGRA and run through the filter
// chain into a BGRA pixel buffer, as the export does, without encoding. Prints the frame
// rate of decoding and look together and of the look alone. Used by compare-video.sh.
// With --decode-only the frames are only decoded to BGRA, for the rate of decoding alone.
//   orvane-video-look-bench [--decode-only] CLIP
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

#include "bench/LookBenchSupport.h"
#include "catalog/CatalogDocuments.h"
#include "pipeline/FilterChain.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/image/PixelMemory.h"
#include "platform/media/AssetReader.h"

int main(int argc, char** argv) {
  const bool decodeOnly = argc == 3 && std::string_view(argv[1]) == "--decode-only";
  if (argc != 2 && !decodeOnly) {
    std::fprintf(stderr, "usage: orvane-video-look-bench [--decode-only] CLIP\n");
    return 2;
  }
  const char* clip = argv[argc - 1];
  img::keepFreedPictureMemory();  // as orvane-cli does
  std::string error;
  auto asset = media::Asset::open(clip, &error);
  auto reader = asset ? media::AssetReader::create(*asset, &error) : nullptr;
  if (!reader || !reader->addVideoOutput() || !reader->startReading()) {
    std::fprintf(stderr, "cannot read %s: %s\n", clip, error.c_str());
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  if (decodeOnly) {
    const auto started = Clock::now();
    int frames = 0;
    while (reader->copyNextVideoSample()) ++frames;
    const double all = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("frames %d\ndecode %.1f fps\n", frames, frames / all);
    return frames > 0 ? 0 : 1;
  }
  orvane::PipelineStateManager state;
  bench_support::startTypicalVideoSession(state, asset, [](orvane::QELToolContainer&) {});

  const auto started = Clock::now();
  Clock::duration look{};
  int frames = 0;
  img::Bitmap output;
  while (auto sample = reader->copyNextVideoSample()) {
    if (output.empty())
      output = img::Bitmap::make(sample->pixelBuffer.width(), sample->pixelBuffer.height(), img::PixelFormat::BGRA8);
    const auto t0 = Clock::now();
    const img::Image processed = orvane::HelperManager::processCoreImageFiltersInnerFunction(
        true, state, img::Image::fromBitmap(sample->pixelBuffer), false);
    state.context->render(processed, {0, 0, double(output.width()), double(output.height())}, output);
    look += Clock::now() - t0;
    ++frames;
  }
  const double all = std::chrono::duration<double>(Clock::now() - started).count();
  const double lookSeconds = std::chrono::duration<double>(look).count();
  std::printf("frames %d\ndecode+look %.1f fps\nlook %.1f fps\n", frames, frames / all, frames / lookSeconds);
  return frames > 0 ? 0 : 1;
}
