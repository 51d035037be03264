#pragma once
// The date stamp, in the style of a camera's date back: the day, a thin space, the
// month, an apostrophe and the year ("25 12'21"; leading zeros of day and month become
// spaces), with the product name below, drawn from glyph images and placed near the
// lower right of the picture at a tenth of its short side high.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/Geometry.h"
#include "platform/image/io/ImageProperties.h"

namespace orvane {

class PipelineStateManager;

using Clock = std::chrono::system_clock;

// The stamp's first line for a photo's properties (EXIF DateTimeOriginal) or a video's
// creation date, else for `now`.
std::string timestampText(const std::optional<img::Properties>& metadata, bool isVideo,
                          std::optional<Clock::time_point> videoCreationDate, Clock::time_point now = Clock::now());
// The glyph image names of a line of text.
std::vector<std::string> glyphNames(const std::string& text);

// Where the stamp block goes on a long x short canvas: its size and top-left corner.
struct StampGeometry {
  img::Size canvas;   // long x short
  float unit = 0;     // short / 20
  img::Point origin;  // (long / 1.5, short - 3u)
  double blockHeight = 0;
};
StampGeometry stampGeometry(img::Size size);

class iTimestampManager {
 public:
  // The stamp for a picture of `size`, rotated as the picture or video needs; empty for
  // a zero size.
  img::Bitmap GetTimestampImage(img::Size size, const std::optional<img::Properties>& metadata,
                                const PipelineStateManager& state) const;
  // Redrawn at whole-pixel dimensions dividing both sides by the smaller ratio (in
  // single precision); empty when a side would be 0. `scale`: the image's pixels per point.
  static img::Bitmap imageWithImage(const img::Bitmap& image, img::Size size, double scale = 1);
};

iTimestampManager& sharediTimestampManager();

namespace HelperManager {
// Photo: remakes the stamp unless `checkSize` is set and it already has `size`. Video:
// remakes it when regenerateTimestampForVideo is raised (and lowers it), or, with
// `checkSize`, when the stamp was made for frames of another size.
void RefreshTimestampImage(const std::optional<img::Properties>& metadata, img::Size size, bool checkSize,
                           PipelineStateManager& state);
}  // namespace HelperManager

}  // namespace orvane
