#pragma once
// Turns decoded pictures into BGRA8 pixels in BT.709 colour and full range, at the picture's
// own size or smaller. One converter per thread; it keeps its scalers and its scratch
// picture from frame to frame.
#include "platform/image/Bitmap.h"

struct AVFrame;
struct SwsContext;

namespace media {

class FrameConverter {
 public:
  FrameConverter() = default;
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Converts `frame` into `out` (BGRA8), scaled to out's size. False when the frame's
  // pixel format cannot be converted.
  bool convert(const AVFrame& frame, img::Bitmap& out);

 private:
  bool convertDirectly(const AVFrame& frame, img::Bitmap& out);
  bool convertScaled(const AVFrame& frame, img::Bitmap& out);

  SwsContext* direct_ = nullptr;   // YUV to BGRA, scaling in the same pass
  SwsContext* scaler_ = nullptr;   // YUV to 4:4:4 YUV at the output size
  SwsContext* toBgra_ = nullptr;   // 4:4:4 YUV to BGRA, same size
  AVFrame* scaled_ = nullptr;      // the 4:4:4 picture between the two
};

}  // namespace media
