/*
 * Scales animation lengths by one process-wide factor.
 */
#include "ui/kit/AnimationTime.h"

#include <atomic>
#include <cmath>

namespace orvane::ui {
namespace {
std::atomic<double> timeScale{1.0};
}

// A negative scale counts as 0.
void setKitAnimationTimeScale(double scale) { timeScale = scale < 0 ? 0 : scale; }
double kitAnimationTimeScale() { return timeScale; }
// 250 ms at scale 0.5 becomes 125.
int kitDuration(int milliseconds) { return int(std::lround(milliseconds * timeScale.load())); }

}  // namespace orvane::ui
