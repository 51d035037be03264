#pragma once
// The filter chain: the current source (the viewport copy, the full-size picture, a RAW
// development or a video frame) and the current tool values into the finished image.
// Every tool writes its value into the state's reusable filters with a fixed formula,
// then the picture passes the sixteen stages in their fixed order. The result is a lazy
// image; the caller renders it. Calls on one state must not overlap (they reconfigure
// the shared filters); the editor's render queue and the video pipelines see to that.
#include "platform/image/Filter.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

namespace orvane {

class PipelineStateManager;

namespace HelperManager {

// `preview`: the viewport copy and preview radii (viewport redraws, video frames);
// otherwise the full-size picture. `videoFrame`: the frame of a video session, else the
// null image. `isForHiResViewport` is accepted for the callers' sake and not used.
img::Image processCoreImageFiltersInnerFunction(bool preview, PipelineStateManager& state,
                                                const img::Image& videoFrame, bool isForHiResViewport);

}  // namespace HelperManager

// What one call of the chain decided from the tool values (also for tests).
struct ChainSettings {
  float sharpenAmount = 0;
  bool sharpenSoftening = false;
  bool lensFlag = false;
  float dateStampValue = 1;
};

// Step 2 alone: writes every tool's value into the state's filters (and the lens
// filter), as a render does before it builds the image. `videoFrameSize`: the size of
// the video frame being rendered (0 x 0: the movie's).
ChainSettings applyToolValues(bool preview, PipelineStateManager& state, img::Filter& lens, img::Size largeSize,
                              img::Size videoFrameSize = {});

}  // namespace orvane
