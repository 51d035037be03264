#pragma once
// The colour matrix the overlay stages share: colour passed through, alpha scaled by a
// strength (film strength, grain, dust opacity).
#include "platform/image/Filter.h"

namespace orvane {

inline void setAlphaScale(img::Filter& colorMatrix, const img::Image& input, double alpha) {
  colorMatrix.setValue("inputImage", input);
  colorMatrix.setValue("inputRVector", img::Vector{1, 0, 0, 0});
  colorMatrix.setValue("inputGVector", img::Vector{0, 1, 0, 0});
  colorMatrix.setValue("inputBVector", img::Vector{0, 0, 1, 0});
  colorMatrix.setValue("inputAVector", img::Vector{0, 0, 0, alpha});
  colorMatrix.setValue("inputBiasVector", img::Vector{0, 0, 0, 0});
}

}  // namespace orvane
