#pragma once
// Tool values set as slider positions, the way a person sets them, for the benchmarks of
// whole looks.
#include <memory>
#include <optional>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/ToolValueScales.h"
#include "platform/media/Asset.h"

namespace bench_support {

inline void setSlider(orvane::QELToolContainer& tools, const char* name, int position) {
  orvane::QELTool* t = orvane::toolNamed(&tools, name);
  t->currentValue = orvane::HelperManager::convertUIMeasureToFilterValue(*t, position, false, false);
}

// The typical photo look of the benchmarks (with the Kiteday film): strength 80, grain
// 40, fade 30, vignette 40, clarity 30, sharpen 20.
inline void setTypicalPhotoLook(orvane::QELToolContainer& tools) {
  setSlider(tools, "STRENGTH", 80);
  setSlider(tools, "GRAIN", 40);
  setSlider(tools, "FADE", 30);
  setSlider(tools, "VIGNETTE", 40);
  setSlider(tools, "CLARITY", 30);
  setSlider(tools, "SHARPEN", 20);
}

// A video session of `asset` with the typical video look: the Kiteday film at 80 %, grain
// 40, fade 30, vignette 40. `moreTools` sets further sliders before the session starts.
template <class MoreTools>
void startTypicalVideoSession(orvane::PipelineStateManager& state, std::shared_ptr<media::Asset> asset,
                              MoreTools moreTools) {
  std::optional<orvane::QELToolContainer> tools;
  orvane::deserialiseTools(tools, true, false);
  setSlider(*tools, "STRENGTH", 80);
  setSlider(*tools, "GRAIN", 40);
  setSlider(*tools, "FADE", 30);
  setSlider(*tools, "VIGNETTE", 40);
  moreTools(*tools);
  state.resetForSession();
  state.applySetupDefaults("Dust&Scratches_1_2.png");
  state.makeContext(false);
  state.isVideo = true;
  state.initVideoAsset(nullptr, std::move(asset), nullptr, {});
  state.currentLookupName = "neg_kiteday100.png";
  state.qelToolContainer = tools;
}

}  // namespace bench_support
