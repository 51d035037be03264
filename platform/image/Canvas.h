#pragma once
// A drawing canvas: transparent to begin with, a size in points and a scale (pixels
// per point), coordinates from the top left like the interface's drawing. Drawing lays
// each picture over what is there (source over); makeBitmap renders the result.
#include "platform/image/Bitmap.h"
#include "platform/image/ColorSpace.h"
#include "platform/image/Image.h"

namespace img {

class Canvas {
 public:
  Canvas(Size sizeInPoints, double scale = 1, ColorSpace colorSpace = ColorSpace::SRGB);

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }

  // Draws the bitmap stretched into `rect` (points, top-left origin), rotated by
  // `radians` about the rectangle's centre (clockwise on screen for positive angles).
  void drawBitmap(const Bitmap& bitmap, const Rect& rect, double radians = 0);
  // Draws an image with a transform into the canvas's pixel grid (bottom-left origin).
  void drawImage(const Image& image, const AffineTransform& toPixels);

  // The canvas as a bitmap in its colour space, premultiplied alpha last.
  Bitmap makeBitmap(PixelFormat format = PixelFormat::RGBA8) const;

 private:
  int width_, height_;
  double scale_;
  ColorSpace colorSpace_;
  Image content_;
};

}  // namespace img
