#pragma once
// How developed RAW data becomes a finished picture, as a camera renders its own JPEG:
// clipped highlights made neutral instead of tinted by the white balance, and a base
// tone curve that lifts the mid-tones, adds a little contrast and rolls the highlights
// off into white at the sensor's clip.
#include <algorithm>
#include <cmath>
#include <vector>

namespace raw {

// The white-balanced camera RGB of a pixel from its camera RGB (each channel's clip at
// 1) and the white-balance multipliers. A clipped channel only says its light was at
// least the clip, and the multipliers scale the clips apart (a clipped white would come
// out pink); so a channel near its clip is raised towards the pixel's brightest balanced
// channel, which makes a wholly clipped pixel neutral and a partly clipped one no less
// bright than its unclipped channels, never tinted away from them.
void reconstructHighlights(const float camera[3], const float multipliers[3], float balanced[3]);
// Where a channel starts to count as clipped, and where it wholly is.
inline constexpr float kClipStart = 0.90f, kClipFull = 0.98f;
// The same, quick for the pixels that have no channel near the clip (nearly all).
inline void balanceAndReconstruct(const float camera[3], const float multipliers[3], float balanced[3]) {
  if (camera[0] < kClipStart && camera[1] < kClipStart && camera[2] < kClipStart) {
    for (int c = 0; c < 3; ++c) balanced[c] = camera[c] * multipliers[c];
    return;
  }
  reconstructHighlights(camera, multipliers, balanced);
}

// The base tone curve from scene light (linear sRGB, 1 = the clip of the white-balanced
// data) to display light (linear, 0 to 1); at and above the clip it is 1.
double baseTone(double scene);

// baseTone through a table, for the per-pixel work of every development.
class BaseToneTable {
 public:
  BaseToneTable();
  float operator()(float scene) const {
    if (!(scene > 0)) return 0;
    if (scene >= 1) return 1;
    const float at = std::sqrt(scene) * kSteps;  // finer steps near black, where the curve bends most
    const int i = std::min(int(at), kSteps - 1);
    const float t = at - float(i);
    return values_[std::size_t(i)] + t * (values_[std::size_t(i) + 1] - values_[std::size_t(i)]);
  }

 private:
  static constexpr int kSteps = 2048;
  std::vector<float> values_;
};

}  // namespace raw
