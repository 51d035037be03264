#pragma once
// The durations of the kit's animations (a strip's scroll, the carousel's page turn, a
// slider label's fade) pass through one time scale, so that tests and screenshots can
// run them at once (scale 0) and still reach the same end state.
namespace orvane::ui {

void setKitAnimationTimeScale(double scale);
double kitAnimationTimeScale();
// `milliseconds` scaled; 0 means "at once", which callers do without an animation.
int kitDuration(int milliseconds);

}  // namespace orvane::ui
