/*
 * Turns a lazy image into pixels. Each entry point checks the rectangle, prepares one evaluator
 * for the whole region, then pulls that region tile by tile and encodes the tiles' rows straight
 * into a bitmap. The evaluator must be prepared before the first pull, and with the full region
 * even when the output is cut into bands. Image rows count upwards and bitmap rows downwards; the
 * flip happens in one place, renderTiles.
 */
#include "platform/image/Context.h"

#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/PixelConversion.h"

namespace img {
namespace {

// Gives false in every case, so a bool function can return it directly and one giving an optional
// can write `return fail(...), std::nullopt`.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::optional<IRect> checkedRegion(const Image& image, const Rect& rect, std::string* error) {
  if (image.isNull()) return fail(error, "render: the image is null"), std::nullopt;
  // Tested before integralRect, which would turn the infinite rectangle into a finite one and have
  // it reported as too large.
  if (rect.isInfinite()) return fail(error, "render: an infinite rectangle cannot be rendered"), std::nullopt;
  const IRect region = integralRect(rect);
  if (region.isEmpty()) return fail(error, "render: the rectangle is empty"), std::nullopt;
  // Sides and area are both needed: 300,000 x 1 is few pixels but passes the side limit of
  // 262,144, while 262,144 x 2,000 keeps to it and is still over 400 million pixels. The side
  // limit also keeps the later casts to int in range.
  if (region.width > Context::kMaxRenderSide || region.height > Context::kMaxRenderSide ||
      region.area() > Context::kMaxRenderPixels)
    return fail(error, "render: the rectangle is too large (" + std::to_string(region.width) + " x " +
                           std::to_string(region.height) + ")"),
           std::nullopt;
  return region;
}

// The tiles of `region` pulled through `evaluator` into `destination`, whose top row is
// the region's top row.
void renderTiles(const Image& image, const IRect& region, engine::Evaluator& evaluator, WorkingSpace working,
                 Bitmap& destination) {
  const std::size_t pixelBytes = bytesPerPixel(destination.format());
  engine::forEachTile(region, [&](const IRect& tile) {
    // Each tile has its own buffer and writes only its own rectangle of the destination, so tiles
    // share no pixels.
    engine::Buffer buffer(tile);
    evaluator.pull(*image.node(), buffer);
    for (std::int64_t y = tile.y; y < tile.maxY(); ++y) {
      // For a region from y = 10 to 14, grid row 13 goes to bitmap row 0 and grid row 10 to row 3.
      const int row = static_cast<int>(region.maxY() - 1 - y);  // bitmaps run top-down
      engine::encodeRow(buffer.row(y), static_cast<std::size_t>(tile.width), working, destination.format(),
                        destination.colorSpace(),
                        destination.row(row) + static_cast<std::size_t>(tile.x - region.x) * pixelBytes);
    }
  });
}

}  // namespace

bool Context::render(const Image& image, const Rect& rect, Bitmap& destination, std::string* error) const {
  const auto region = checkedRegion(image, rect, error);
  if (!region) return false;
  if (destination.empty() || destination.width() != region->width || destination.height() != region->height)
    return fail(error, "render: the destination's size does not match the rectangle");

  // The destination's own format and colour space decide the encoding here; the output colour
  // space in the options plays no part.
  engine::Evaluator evaluator({options_.workingSpace, options_.workingFormat});
  evaluator.prepare(image.node(), *region);
  renderTiles(image, *region, evaluator, options_.workingSpace, destination);
  return true;
}

std::optional<Bitmap> Context::render(const Image& image, const Rect& rect, PixelFormat format,
                                      std::optional<ColorSpace> colorSpace, std::string* error) const {
  const auto region = checkedRegion(image, rect, error);
  if (!region) return std::nullopt;
  // Every pixel is rendered into it.
  Bitmap bitmap = Bitmap::makeForOverwrite(static_cast<int>(region->width), static_cast<int>(region->height), format,
                                           colorSpace.value_or(options_.outputColorSpace));
  if (bitmap.empty()) return fail(error, "render: cannot allocate the bitmap"), std::nullopt;
  if (!render(image, rect, bitmap, error)) return std::nullopt;
  return bitmap;
}

bool Context::renderBands(const Image& image, const Rect& rect, PixelFormat format, int bandRows,
                          const BandDelivery& deliver, std::string* error) const {
  const auto region = checkedRegion(image, rect, error);
  if (!region) return false;
  if (bandRows < 1) return fail(error, "render: a band needs at least one row");
  engine::Evaluator evaluator({options_.workingSpace, options_.workingFormat});
  evaluator.prepare(image.node(), *region);
  for (std::int64_t top = 0; top < region->height; top += bandRows) {
    // With 10 rows and bands of 4, `top` runs 0, 4, 8 and the bands have 4, 4 and 2 rows; for a
    // region starting at y = 0 they begin at y = 6, 2 and 0.
    const std::int64_t rows = std::min<std::int64_t>(bandRows, region->height - top);
    // Grid rows run bottom-up: the band `top` rows below the region's top edge.
    const IRect band{region->x, region->maxY() - top - rows, region->width, rows};
    Bitmap bitmap =
        Bitmap::makeForOverwrite(static_cast<int>(band.width), static_cast<int>(rows), format, options_.outputColorSpace);
    if (bitmap.empty()) return fail(error, "render: cannot allocate a band");
    renderTiles(image, band, evaluator, options_.workingSpace, bitmap);
    // The bitmap is moved to the receiver, so each band needs a new one. A false answer ends the
    // render before the next band is made.
    if (!deliver(std::move(bitmap), static_cast<int>(top))) return fail(error, "render: stopped by the receiver");
  }
  return true;
}

}  // namespace img
