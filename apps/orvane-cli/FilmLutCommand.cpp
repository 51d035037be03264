/*
 * Exports a film's colour cube as .cube text or as a HALD PNG, chosen by the file's extension. The
 * film is found by name, and its look-up image is expanded into a cube of 64 levels per channel,
 * stored as four floats per entry. Both writers walk that array from front to back, so neither has
 * to reorder entries.
 */
#include "apps/orvane-cli/FilmLutCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>

#include "apps/orvane-cli/RenderCommand.h"
#include "catalog/CatalogDocuments.h"
#include "pipeline/ColorCube.h"
#include "pipeline/FilmLookup.h"
#include "platform/foundation/DurableFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/ImageWriter.h"

namespace orvane::cli {
namespace {

// The cube the chain applies for this film at strength 100 in a photo session (sRGB).
constexpr int kDimension = 64;

// Steps four floats at a time and leaves out the fourth, since a .cube line holds three values.
// With 64 levels that gives 64 x 64 x 64 = 262144 lines after the header.
std::string cubeText(const std::vector<float>& cube, const std::string& title) {
  std::string text = "TITLE \"" + title + "\"\nLUT_3D_SIZE " + std::to_string(kDimension) + "\n";
  char line[64];
  for (std::size_t i = 0; i < cube.size(); i += 4) {
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", cube[i], cube[i + 1], cube[i + 2]);
    text += line;
  }
  return text;
}

// HALD level 8: 64 levels per channel in a 512 x 512 image, red fastest, then green, then
// blue, the same order as the cube.
img::Bitmap haldImage(const std::vector<float>& cube) {
  // 512 x 512 is also 262144, so each cube entry gets exactly one pixel.
  img::Bitmap hald = img::Bitmap::make(512, 512, img::PixelFormat::RGBA8);
  for (std::size_t i = 0; i < cube.size() / 4; ++i) {
    // Entry 1000, for example, lands in row 1 at column 1000 - 512 = 488.
    std::uint8_t* p = hald.row(int(i / 512)) + 4 * (i % 512);
    // Clamped first, because a value above 1 would wrap around in eight bits. 0.5 becomes 127.5
    // and is rounded to 128.
    for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::lround(std::clamp(cube[4 * i + c], 0.0f, 1.0f) * 255));
    p[3] = 255;
  }
  return hald;
}

}  // namespace

int writeFilmLut(std::ostream& out, std::ostream& err, const std::string& name, const std::filesystem::path& file) {
  std::optional<QELFilmCategoryContainer> films;
  if (deserialiseFilmContainer(films) != DocumentLoad::Replaced || !films) {
    err << "orvane-cli: the film catalogue cannot be read\n";
    return 1;
  }
  std::int32_t category = 0;
  const QELFilm* film = findFilm(*films, name, category);
  if (!film) {
    err << "orvane-cli: no film named \"" << name << "\" (orvane-cli films lists them)\n";
    return 1;
  }
  const img::Data data =
      ColorCube::cubeDataWithLutImage(bundleImageNamed(film->lookupImageName), kDimension, img::ColorSpace::SRGB);
  // 16 bytes are four floats per entry, 4194304 bytes in all. The exact size is what keeps the
  // copy and both writers within bounds.
  if (!data || data->size() != std::size_t(kDimension) * kDimension * kDimension * 16) {
    err << "orvane-cli: the look-up image of " << film->filterName << " cannot be read\n";
    return 1;
  }
  // Copying the bytes into a float vector avoids any demand on the alignment of the source buffer.
  std::vector<float> cube(data->size() / 4);
  std::memcpy(cube.data(), data->data(), data->size());

  // Lower-cased so that "LOOK.CUBE" is accepted as well. The cast to unsigned char is needed
  // because tolower is undefined for negative values.
  std::string extension = file.extension().string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string error;
  bool written = false;
  if (extension == ".cube") {
    const std::string text = cubeText(cube, film->filterName);
    const std::error_code ec = foundation::writeFileDurably(file, text);
    written = !ec;
    // Set on success too, but read only when `written` is false.
    error = ec.message();
  } else if (extension == ".png") {
    written = img::writeImage(haldImage(cube), file, img::WriteFormat::PNG, img::Properties::object(), {}, &error);
  } else {
    err << "orvane-cli: write the look-up table as .cube or as a HALD .png\n";
    return 1;
  }
  if (!written) {
    err << "orvane-cli: cannot write " << file.string() << ": " << error << "\n";
    return 1;
  }
  out << file.string() << "\n";
  return 0;
}

}  // namespace orvane::cli
