// The filter chain as the editor and the exporter run it: a preview of the viewport copy
// of a 12-megapixel portrait photo (1169 x 1559) with a typical look, and full-resolution
// renders of a 24-megapixel photo with a film alone and with the typical look (a film at
// strength 80, grain, fade, vignette, clarity, sharpen), rendered to RGBA8.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "pipeline/FilterChain.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/ToolValueScales.h"

namespace {

img::Bitmap photo(int width, int height) {
  img::Bitmap b = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = std::uint8_t(x * 255 / width), p[1] = std::uint8_t(y * 255 / height), p[2] = std::uint8_t((x ^ y) & 255);
      p[3] = 255;
    }
  return b;
}

void set(orvane::QELToolContainer& tools, const char* name, int position) {
  orvane::QELTool* t = orvane::toolNamed(&tools, name);
  t->currentValue = orvane::HelperManager::convertUIMeasureToFilterValue(*t, position, false, false);
}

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
      set(*tools, "STRENGTH", 80);
      set(*tools, "GRAIN", 40);
      set(*tools, "FADE", 30);
      set(*tools, "VIGNETTE", 40);
      set(*tools, "CLARITY", 30);
      set(*tools, "SHARPEN", 20);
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
  Session s(photo(3000, 4000), true);
  s.render(true);
  for (auto _ : run) s.render(true);
}
static void BM_FullResFilmOnly24MP(benchmark::State& run) {
  Session s(photo(6000, 4000), false);
  for (auto _ : run) s.render(false);
}
static void BM_FullResTypicalLook24MP(benchmark::State& run) {
  Session s(photo(6000, 4000), true);
  for (auto _ : run) s.render(false);
}
BENCHMARK(BM_PreviewTypicalLook12MP)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullResFilmOnly24MP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullResTypicalLook24MP)->Unit(benchmark::kMillisecond)->Iterations(3);
