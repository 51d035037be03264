#pragma once
// What zooming and panning the editor's preview works with: the main render view as the
// zoom sees it, the views it drives, and the names and values the zoom's rules use. The
// rules themselves are operations of the image-processing manager (ImageSizing.h,
// defined in ViewportZoom.cpp).
//
// The preview is the viewport render, fitted and centred in the render view; a zoom
// moves and scales that view with a transform (a translation by the pan, then a scale by
// the zoom, about the view's centre) and never renders while a gesture runs. One second
// after the last gesture the visible region is computed in full-resolution pixels and
// drawn.
#include <chrono>
#include <cmath>
#include <functional>

#include "platform/image/Geometry.h"

namespace orvane {

inline constexpr const char* kPinchZoomStarted = "PinchZoomStarted";
inline constexpr const char* kPinchZoomFinished = "PinchZoomFinished";
inline constexpr const char* kPinchZoomRedraw = "PinchZoomRedraw";

// The preview never shows more than this many viewport pixels per photo pixel.
inline constexpr double kMaxViewportToImageRatio = 2;
// The full-resolution region is drawn this long after the last gesture.
inline constexpr std::chrono::milliseconds kPinch2ZoomRedrawDelay{1000};
// Corrections and pull-backs animate for this long.
inline constexpr std::chrono::milliseconds kZoomAnimation{300};

// The main render view: its transform in points, its frame in points (F), its drawable
// in pixels (D x E) and the screen's scale (s).
struct ZoomView {
  img::AffineTransform transform;
  img::Size frame;
  img::Size drawable;
  double screenScale = 1;

  // The length of the transform's first column.
  double currentScale() const { return std::sqrt(transform.a * transform.a + transform.c * transform.c); }
};

enum class GesturePhase { Began, Changed, Ended };

// The render views as the zoom drives them; the screen implements them.
class ZoomViews {
 public:
  virtual ~ZoomViews() = default;
  virtual ZoomView mainView() const = 0;
  virtual void setMainTransform(const img::AffineTransform& transform) = 0;
  // Moves to `transform` in kZoomAnimation, then runs `completion`.
  virtual void animateMainTransform(const img::AffineTransform& transform, std::function<void()> completion) = 0;
  virtual void setZoomViewHidden(bool hidden) = 0;
};

// The transform of a zoom and a pan in unzoomed points: translation, then scale.
inline img::AffineTransform zoomTransform(double zoom, double panX, double panY) {
  return {zoom, 0, 0, zoom, panX * zoom, panY * zoom};
}

// Whether a zoom shows the photo larger than the limit; the zoom it may have at most.
struct ZoomLimit {
  bool exceeds = false;
  double viewportToImageRatio = 0;
  double currentScale = 1;
  double largestAllowedZoom = 1;
};

// Which axes a pan may move.
struct PanAxes {
  bool x = false, y = false;
};

// A region given from the top (as the zoom measures it) converted to the engine's,
// measured from the bottom of `extent`.
inline img::Rect regionFromBottom(const img::Rect& region, const img::Rect& extent) {
  return {extent.x + region.x, extent.y + extent.height - (region.y + region.height), region.width, region.height};
}

}  // namespace orvane
