/*
 * Draws a look-up image to RGBA bytes and reorders its tiles into one run of floats, returned as
 * raw bytes. Input it can't use gives a null result, never a partly filled cube.
 */
#include "pipeline/ColorCube.h"

#include <cstring>
#include <vector>

#include "platform/image/Canvas.h"

namespace orvane {

img::Data ColorCube::cubeDataWithLutImage(const img::Bitmap& image, int n, img::ColorSpace colorSpace) {
  if (image.empty() || n <= 0) return nullptr;
  const int w = image.width(), h = image.height();
  if (w % n != 0 || h % n != 0) return nullptr;
  const long long tilesAcross = w / n, tilesDown = h / n;
  if (tilesAcross * tilesDown > n) return nullptr;

  img::Canvas surface(img::Size{double(w), double(h)}, 1, colorSpace);
  surface.drawBitmap(image, img::Rect{0, 0, double(w), double(h)});
  const img::Bitmap pixels = surface.makeBitmap(img::PixelFormat::RGBA8);
  if (pixels.empty()) return nullptr;

  const std::size_t entries = std::size_t(n) * n * n;
  std::vector<float> cube(entries * 4, 0.0f);
  for (long long i = 0; i < tilesDown; ++i)
    for (int j = 0; j < n; ++j) {
      const std::uint8_t* row = pixels.row(int(i * n + j));
      for (long long k = 0; k < tilesAcross; ++k)
        for (int l = 0; l < n; ++l) {
          const std::uint8_t* p = row + 4 * (k * n + l);
          // With n = 64 and a 512 x 512 image, 8 tiles lie across. Pixel (70, 130) has k = 1, l =
          // 6, i = 2, j = 2, so red is 6, green 2 and blue 2 * 8 + 1 = 17: entry 6 + 128 + 69632 =
          // 69766.
          float* entry = &cube[4 * (std::size_t(l) + std::size_t(n) * j + std::size_t(n) * n * std::size_t(i * tilesAcross + k))];
          for (int c = 0; c < 4; ++c) entry[c] = float(p[c]) / 255.0f;
        }
    }
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(cube.size() * sizeof(float));
  std::memcpy(bytes->data(), cube.data(), bytes->size());
  return bytes;
}

}  // namespace orvane
