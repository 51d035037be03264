#pragma once
// Film look-up images to colour-cube data. A look-up image of W x H pixels is cut into
// N x N tiles, read row by row from the top left as blue levels 0..N-1; inside a tile
// the column is the red level and the row the green level. The cube data is N³ entries
// of four floats (red, green, blue, alpha) in the machine's byte order, red varying
// fastest: what CIColorCube takes as inputCubeData.
#include "platform/image/Bitmap.h"
#include "platform/image/ColorSpace.h"
#include "platform/image/Value.h"

namespace orvane {

class ColorCube {
 public:
  // The image drawn into an 8-bit premultiplied RGBA surface in `colorSpace` (the
  // session's: sRGB values for device RGB, linear light in RAW sessions), then its
  // bytes / 255 placed per the layout above. Entries a short image does not reach stay
  // zero. Nothing for an empty image, sides that are not multiples of N, or more than N
  // tiles (they would address entries beyond N³).
  static img::Data cubeDataWithLutImage(const img::Bitmap& image, int dimension, img::ColorSpace colorSpace);
};

}  // namespace orvane
