#include "platform/image/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/image/Context.h"
#include "platform/image/Kernel.h"
#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Nodes.h"
#include "platform/image/engine/PixelConversion.h"
#include "platform/image/filters/PixelMath.h"
#include "platform/image/filters/PointFilter.h"

namespace img {

Canvas::Canvas(Size size, double scale, ColorSpace colorSpace)
    : width_(int(std::lround(size.width * scale))),
      height_(int(std::lround(size.height * scale))),
      scale_(scale),
      colorSpace_(colorSpace) {}

void Canvas::drawBitmap(const Bitmap& bitmap, const Rect& rect, double radians) {
  if (bitmap.empty() || rect.isEmpty()) return;
  Image picture = Image::fromBitmap(bitmap);
  // A canvas works in its own encoding: pictures in the other space are converted.
  if (bitmap.colorSpace() != colorSpace_) {
    const bool toLinear = colorSpace_ == ColorSpace::LinearSRGB;
    picture = filters::applyPointOp(picture, [toLinear](float* p, std::size_t n, std::int64_t, std::int64_t) {
      for (std::size_t i = 0; i < n; ++i, p += 4) {
        const float a = filters::unpremultiply(p);
        for (int c = 0; c < 3; ++c) p[c] = toLinear ? srgbToLinear(p[c]) : linearToSrgb(p[c]);
        filters::premultiply(p, a);
      }
    });
  }
  // Points, top-left origin -> pixels, bottom-left origin.
  const double x = rect.x * scale_, w = rect.width * scale_, h = rect.height * scale_;
  const double y = height_ - (rect.y * scale_ + h);
  AffineTransform t = AffineTransform::scale(w / bitmap.width(), h / bitmap.height());
  if (radians != 0) {
    // Clockwise on screen is clockwise with y pointing down, so negative with y up.
    t = t.then(AffineTransform::translation(-w / 2, -h / 2))
            .then(AffineTransform::rotation(-radians))
            .then(AffineTransform::translation(w / 2, h / 2));
  }
  drawImage(picture, t.then(AffineTransform::translation(x, y)));
}

namespace {

// A bitmap drawn much smaller than it is (a photo's viewport copy) reads only the four
// texels around each sample: sampled straight from the bitmap, as clampedToExtent() and
// a bilinear sampler would over the decoded picture, without decoding all of it first.
Image shrunkFromBitmap(const engine::SourceNode& source, const Rect& placed, const AffineTransform& inverse) {
  const Bitmap bitmap = source.bitmap();
  const Rect extent = source.extent();
  return Image::fromNode(std::make_shared<engine::FunctionNode>(
      placed, std::vector<engine::NodePtr>{}, [](std::size_t, const IRect& region) { return region; },
      [bitmap, extent, inverse](engine::Buffer& out, engine::Evaluator& evaluator) {
        const IRect& region = out.region();
        const std::int64_t width = bitmap.width(), height = bitmap.height();
        const std::size_t pixelBytes = bytesPerPixel(bitmap.format());
        const WorkingSpace working = evaluator.settings().workingSpace;
        const std::size_t columns = static_cast<std::size_t>(region.width);
        // The transform only scales and moves, so a column's horizontal taps are the same
        // in every row and a row's vertical taps the same in every column.
        std::vector<engine::BilinearTaps> across(columns);
        std::vector<char> inside(columns);
        for (std::size_t i = 0; i < columns; ++i) {
          const double qx = inverse.apply(Point{double(region.x + std::int64_t(i)) + 0.5, double(region.y) + 0.5}).x;
          inside[i] = qx >= extent.x && qx < extent.maxX();
          across[i] = engine::bilinearTaps(qx, 0.5);
        }
        // A row's texel pairs side by side, decoded in one call per source row.
        std::vector<std::uint8_t> pairs(2 * columns * pixelBytes);
        std::vector<float> texels[2] = {std::vector<float>(8 * columns), std::vector<float>(8 * columns)};
        for (std::int64_t y = region.y; y < region.maxY(); ++y) {
          float* p = out.row(y);
          const double qy = inverse.apply(Point{double(region.x) + 0.5, double(y) + 0.5}).y;
          if (qy < extent.y || qy >= extent.maxY()) {
            std::fill(p, p + 4 * columns, 0.0f);
            continue;
          }
          const engine::BilinearTaps down = engine::bilinearTaps(0.5, qy);
          for (int j = 0; j < 2; ++j) {
            // Grid rows run bottom-up, bitmap rows top-down; outside texels repeat the edge.
            const std::int64_t ys = std::clamp<std::int64_t>(down.y0 + j, 0, height - 1);
            const std::uint8_t* row = bitmap.row(static_cast<int>(height - 1 - ys));
            std::uint8_t* pair = pairs.data();
            for (std::size_t i = 0; i < columns; ++i, pair += 2 * pixelBytes) {
              const std::int64_t x0 = across[i].x0;
              if (x0 >= 0 && x0 + 1 < width) {
                std::memcpy(pair, row + x0 * pixelBytes, 2 * pixelBytes);
                continue;
              }
              for (std::int64_t k = 0; k < 2; ++k)
                std::memcpy(pair + k * pixelBytes, row + std::clamp<std::int64_t>(x0 + k, 0, width - 1) * pixelBytes,
                            pixelBytes);
            }
            engine::decodeRow(pairs.data(), bitmap.format(), bitmap.colorSpace(), working, texels[j].data(),
                              2 * columns);
          }
          for (std::size_t i = 0; i < columns; ++i, p += 4) {
            if (!inside[i]) {
              std::fill(p, p + 4, 0.0f);
              continue;
            }
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j)
              for (int k = 0; k < 2; ++k) {
                const float w = across[i].wx[k] * down.wy[j];
                if (w == 0) continue;
                const float* texel = texels[j].data() + 8 * i + 4 * k;
                for (int c = 0; c < 4; ++c) acc[c] += w * texel[c];
              }
            std::copy(acc, acc + 4, p);
          }
        }
      }));
}

}  // namespace

// Like a drawing context, and unlike an image transform, a drawn picture has hard edges:
// a pixel is covered when its centre falls inside the picture, and sampling near the
// edges reads the picture's own edge pixels rather than the transparent outside.
void Canvas::drawImage(const Image& image, const AffineTransform& toPixels) {
  if (!image || !toPixels.isInvertible()) return;
  const Rect source = image.extent();
  if (source.isEmpty() || source.isInfinite()) return;
  const AffineTransform inverse = toPixels.inverted();
  const auto* bitmap = dynamic_cast<const engine::SourceNode*>(image.node().get());
  const bool shrinks = toPixels.b == 0 && toPixels.c == 0 && std::fabs(toPixels.a) < 0.5 && std::fabs(toPixels.d) < 0.5;
  if (bitmap && shrinks) {
    const Image placed = shrunkFromBitmap(*bitmap, toPixels.apply(source), inverse);
    content_ = content_ ? placed.composited(content_) : placed;
    return;
  }
  const Image placed = GeneralKernel::apply(
      toPixels.apply(source), {image.clampedToExtent()},
      [inverse](std::size_t, const Rect& r) { return inverse.apply(r); },
      [inverse, source](const std::vector<Sampler>& in, float* out, std::size_t n, std::int64_t x, std::int64_t y) {
        for (std::size_t i = 0; i < n; ++i, out += 4) {
          const Point q = inverse.apply(Point{double(x + std::int64_t(i)) + 0.5, double(y) + 0.5});
          if (q.x < source.x || q.x >= source.maxX() || q.y < source.y || q.y >= source.maxY())
            std::fill(out, out + 4, 0.0f);
          else
            in[0].sample(q.x, q.y, out);
        }
      });
  content_ = content_ ? placed.composited(content_) : placed;
}

Bitmap Canvas::makeBitmap(PixelFormat format) const {
  Bitmap blank = Bitmap::make(width_, height_, format, colorSpace_);
  if (!content_ || blank.empty()) return blank;
  const Context context({WorkingSpace::DeviceRGB, WorkingFormat::RGBAf, colorSpace_});
  const Image framed = content_.cropped({0, 0, double(width_), double(height_)});
  blank.setScale(scale_);
  if (!context.render(framed, {0, 0, double(width_), double(height_)}, blank))
    return Bitmap::make(width_, height_, format, colorSpace_);
  return blank;
}

}  // namespace img
