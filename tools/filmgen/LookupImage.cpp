/*
 * Fills a look-up image by running each node's colour through a film model, and writes RGBA pixels
 * of any size as a PNG file. The two parts share only the pixel layout, four bytes per pixel in
 * rows from the top.
 */
#include "tools/filmgen/LookupImage.h"

#include <png.h>

#include <cmath>
#include <cstdio>

namespace filmgen {

std::vector<std::uint8_t> makeLookupImage(const FilmModel* model) {
  std::vector<std::uint8_t> image(std::size_t(kImageSide) * kImageSide * 4);
  const auto code = [](double v) { return std::uint8_t(std::floor(v * 255 + 0.5)); };  // round half up
  // 64 cubed equals 512 squared, so each pixel is written exactly once. Node (5, 10, 9) lands at x
  // = 69, y = 74.
  for (int b = 0; b < kNodes; ++b)
    for (int g = 0; g < kNodes; ++g)
      for (int r = 0; r < kNodes; ++r) {
        std::uint8_t* p = const_cast<std::uint8_t*>(node(image, r, g, b));
        const Triple in{r / 63.0, g / 63.0, b / 63.0};
        const Triple out = model ? model->apply(in) : in;
        for (int c = 0; c < 3; ++c) p[c] = code(out[c]);
        p[3] = 255;
      }
  return image;
}

bool writePng(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    if (error) *error = "cannot create " + file.string();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here. Create no object with a destructor below this
  // point, since the jump would skip it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rgba.data() + std::size_t(y) * width * 4);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
  return std::fclose(out) == 0;
}

}  // namespace filmgen
