/*
 * Exercises the render engine beneath the filters, the filter interface itself, the canvas and the
 * memory for pictures. Images are graphs of nodes which do no pixel work until a Context renders a
 * rectangle of them, in tiles, in its own working space and format; the tests look at the
 * resulting bytes or floats. Image coordinates run bottom-up while bitmap rows run top-down, so
 * many checks flip y. Where a result has no simple formula, it is compared with a second route to
 * the same picture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/image/Canvas.h"
#include "platform/image/Kernel.h"
#include "platform/image/PixelMemory.h"
#include "platform/image/engine/Nodes.h"
#include "tests/platform/image/ImageTestSupport.h"

using namespace image_test;
using img::Rect;

namespace {

// Writes red and alpha only, and so relies on a newly made bitmap being zeroed for green and blue.
img::Bitmap red8(int w, int h) {
  img::Bitmap b = img::Bitmap::make(w, h, img::PixelFormat::RGBA8, img::ColorSpace::SRGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = 255;
      p[3] = 255;
    }
  return b;
}

}  // namespace

TEST(Engine, WorkingSpaceDecidesWhatTheNumbersMean) {
  // Red gain 0.5 on pure red: linear light gives 187 or 188 after sRGB encoding, device
  // RGB gives 127 or 128.
  const img::Image red = img::Image::fromBitmap(red8(3, 3));
  // The graph is built once and rendered by both contexts: the matrix stores no colour space, so
  // the same factor of 0.5 acts on whatever numbers the context works in.
  const img::Image half = filter("CIColorMatrix", red, {{"inputRVector", img::Vector{0.5, 0, 0, 0}}})->outputImage();
  const img::Context linear({img::WorkingSpace::LinearSRGB});
  const img::Context device({img::WorkingSpace::DeviceRGB});
  // Byte 4 of row 1 is the red of the middle pixel. Both results lie close to a half step, 187.5
  // and 127.5, so either neighbour is accepted.
  const int l = linear.render(half, {0, 0, 3, 3})->row(1)[4];
  const int d = device.render(half, {0, 0, 3, 3})->row(1)[4];
  EXPECT_TRUE(l == 187 || l == 188) << l;
  EXPECT_TRUE(d == 127 || d == 128) << d;

  // Grey 128 inverted: 229 in linear light, 127 in device RGB.
  img::Bitmap grey = img::Bitmap::make(1, 1, img::PixelFormat::RGBA8);
  grey.row(0)[0] = grey.row(0)[1] = grey.row(0)[2] = 128;
  grey.row(0)[3] = 255;
  const img::Image inverted = filter("CIColorInvert", img::Image::fromBitmap(grey))->outputImage();
  // 128 is about 0.216 in linear light. Its inverse, 0.784, encodes back to 229, whereas inverting
  // the stored number directly gives 255 - 128 = 127.
  EXPECT_EQ(linear.render(inverted, {0, 0, 1, 1})->row(0)[0], 229);
  EXPECT_EQ(device.render(inverted, {0, 0, 1, 1})->row(0)[0], 127);
}

TEST(Engine, EightBitOutputIsPremultipliedAndOrderedAsAsked) {
  const img::Image translucent = flat(2, 2, {0.25f, 0.5f, 0.0f, 0.5f});
  const img::Context device;
  // Premultiplied values are scaled as they are: 0.25 * 255 = 63.75 rounds to 64 and 0.5 * 255 =
  // 127.5 rounds to 128. Dividing by alpha first would have stored red as 128.
  const img::Bitmap rgba = device.render(translucent, {0, 0, 2, 2}).value();
  EXPECT_EQ((std::array<int, 4>{rgba.row(0)[0], rgba.row(0)[1], rgba.row(0)[2], rgba.row(0)[3]}),
            (std::array<int, 4>{64, 128, 0, 128}));
  img::Bitmap bgra = img::Bitmap::make(2, 2, img::PixelFormat::BGRA8);
  // Rendering into an existing bitmap takes the channel order from that bitmap, so red moves to
  // byte 2 and blue to byte 0.
  ASSERT_TRUE(device.render(translucent, {0, 0, 2, 2}, bgra));
  EXPECT_EQ(bgra.row(1)[0], 0);
  EXPECT_EQ(bgra.row(1)[2], 64);

  // A video frame wrapped without copying is read in place, BGRA.
  std::vector<std::uint8_t> frame(4 * 4 * 2, 0);
  frame[0] = 10;   // blue of the top-left pixel
  frame[2] = 200;  // red
  frame[3] = 255;
  // The stride is 16 bytes although two pixels fill only 8, so a reader that ignores it would take
  // padding for the second row. The bitmap points into the vector, which therefore has to outlive
  // it and the image made from it.
  const img::Bitmap wrapped = img::Bitmap::wrap(frame.data(), 2, 2, 16, img::PixelFormat::BGRA8, img::ColorSpace::SRGB, nullptr);
  EXPECT_EQ(wrapped.data(), frame.data());
  // The frame's first row is the top one, and in a picture two pixels high that is y = 1. Red and
  // blue come out in their usual places, which shows that the byte order was respected.
  const RGBA p = pixel(img::Image::fromPixelBuffer(wrapped), 0, 1);  // top row is y = 1
  EXPECT_NEAR(p[0], 200 / 255.0f, 1e-6);
  EXPECT_NEAR(p[2], 10 / 255.0f, 1e-6);
}

TEST(Engine, BadRendersAreRefusedWithAReason) {
  const img::Context context;
  const img::Image image = flat(4, 4, {1, 1, 1, 1});
  struct Case { const char* what; img::Image image; Rect rect; const char* reason; };
  // The reason is a fragment that has to occur in the message, not the whole text. A NaN width
  // counts as empty, and the huge rectangle asks for 10^12 pixels, which has to be turned down
  // before memory is requested.
  const Case cases[] = {
      {"null image", img::Image(), {0, 0, 4, 4}, "null"},
      {"infinite rectangle", image, Rect::infinite(), "infinite"},
      {"empty rectangle", image, {0, 0, 0, 4}, "empty"},
      {"absurd rectangle", image, {0, 0, 1e6, 1e6}, "too large"},
      {"NaN rectangle", image, {0, 0, std::nan(""), 4}, "empty"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(context.render(c.image, c.rect, img::PixelFormat::RGBA8, std::nullopt, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // A caller's bitmap has to match the rectangle's size; the picture is neither scaled nor cropped
  // to fit it.
  img::Bitmap wrongSize = img::Bitmap::make(3, 3, img::PixelFormat::BGRA8);
  std::string error;
  EXPECT_FALSE(context.render(image, {0, 0, 4, 4}, wrongSize, &error));
  EXPECT_NE(error.find("size"), std::string::npos);
}

TEST(Engine, RendersOnTwoThreadsAtOnceAgree) {
  const img::Image source = floatImage(300, 200, [](int x, int y) { return RGBA{x / 300.0f, y / 200.0f, 0.3f, 1}; });
  const img::Image a = filter("CIGaussianBlur", source, {{"inputRadius", 12.0}})->outputImage();
  const img::Image b = filter("CIUnsharpMask", source, {{"inputRadius", 2.0}})->outputImage();
  // The references are rendered before the second thread starts, so they come from a time when
  // nothing else was running.
  const img::Bitmap wantA = renderFloat(a, source.extent()), wantB = renderFloat(b, source.extent());
  // A plain bool is enough: only the other thread touches it while that thread runs, and join puts
  // its last write before the read.
  bool same = true;
  std::thread other([&] {
    for (int i = 0; i < 5; ++i) {
      const img::Bitmap got = renderFloat(a, source.extent());
      // Compared byte for byte, not within a tolerance: the same graph has to give identical
      // floats whatever else is being rendered.
      same = same && std::memcmp(got.data(), wantA.data(), got.rowBytes() * 200) == 0;
    }
  });
  for (int i = 0; i < 5; ++i) {
    const img::Bitmap got = renderFloat(b, source.extent());
    EXPECT_EQ(std::memcmp(got.data(), wantB.data(), got.rowBytes() * 200), 0);
  }
  other.join();
  EXPECT_TRUE(same);
}

TEST(Engine, WorkingFormatsQuantiseIntermediates) {
  const img::Image v = flat(1, 1, {0.3337f, 1.7f, -0.2f, 1});
  const img::Context eight({img::WorkingSpace::DeviceRGB, img::WorkingFormat::RGBA8, img::ColorSpace::SRGB});
  const img::Context half({img::WorkingSpace::DeviceRGB, img::WorkingFormat::RGBAh, img::ColorSpace::SRGB});
  // The output is asked for in full floats, so whatever precision is lost was lost in the working
  // format.
  const img::Bitmap eightOut = eight.render(v, {0, 0, 1, 1}, img::PixelFormat::RGBAf).value();
  const img::Bitmap halfOut = half.render(v, {0, 0, 1, 1}, img::PixelFormat::RGBAf).value();
  const float* e = reinterpret_cast<const float*>(eightOut.row(0));
  const float* h = reinterpret_cast<const float*>(halfOut.row(0));
  // 0.3337 * 255 = 85.09 is stored as 85, and 1.7 is held at 1, the most that 8 bits can express.
  EXPECT_FLOAT_EQ(e[0], 85 / 255.0f);
  EXPECT_FLOAT_EQ(e[1], 1.0f);
  // Half floats near 0.33 are 2^-12 apart, so rounding costs at most about 0.00012. Near 1.7 they
  // are 2^-10 apart, which explains the wider tolerance on the next value.
  EXPECT_NEAR(h[0], 0.3337f, 2e-4);
  EXPECT_NEAR(h[1], 1.7f, 1e-3);  // half floats keep values above 1
}

TEST(FilterApi, NamesInputsDefaultsAndMisuse) {
  EXPECT_EQ(img::Filter::make("CINoSuchFilter"), nullptr);
  const char* builtIns[] = {"CIToneCurve", "CIColorControls", "CIHighlightShadowAdjust", "CIGaussianBlur",
                            "CIUnsharpMask", "CITemperatureAndTint", "CIVignette", "CIColorCube", "CIColorMatrix",
                            "CIScreenBlendMode", "CIMultiplyBlendMode", "CIOverlayBlendMode", "CIDarkenBlendMode",
                            "CISourceOverCompositing", "CIColorInvert", "CIAffineClamp", "CISRGBToneCurveToLinear",
                            "CILinearToSRGBToneCurve", "CILanczosScaleTransform", "CICrop", "CIAffineTransform"};
  // A known name yields a filter even before it can do anything. The missing image is reported
  // only when output is asked for, as an empty image and a message.
  for (const char* name : builtIns) {
    auto f = img::Filter::make(name);
    ASSERT_TRUE(f) << name;
    EXPECT_EQ(f->name(), name);
    EXPECT_FALSE(f->outputImage()) << name << " without an input image";
    EXPECT_FALSE(f->lastError().empty()) << name;
  }

  auto blur = img::Filter::make("CIGaussianBlur");
  EXPECT_EQ(std::get<double>(blur->value("inputRadius")), 10.0);
  blur->setValue("inputRadius", 4.0);
  blur->setValue("inputImage", flat(2, 2, {1, 1, 1, 1}));
  EXPECT_EQ(std::get<double>(blur->value("inputRadius")), 4.0);  // kept between uses
  // The blur widens the extent by three times the radius on each side: 3 * 4 = 12, so 2 pixels
  // become 26.
  EXPECT_EQ(blur->outputImage().extent(), (Rect{-12, -12, 26, 26}));
  // A misspelt name or a value of the wrong type throws at once, unlike a missing or unsuitable
  // input, which waits for outputImage.
  EXPECT_THROW(blur->setValue("inputRadious", 1.0), img::FilterError);
  EXPECT_THROW(blur->setValue("inputRadius", img::Vector{1, 2}), img::FilterError);
  EXPECT_THROW(blur->setValue("inputImage", 3.0), img::FilterError);
  // Going back to the defaults also drops the input image, so the filter has nothing left to show.
  blur->setDefaults();
  EXPECT_EQ(std::get<double>(blur->value("inputRadius")), 10.0);
  EXPECT_FALSE(blur->outputImage());

  // A cube without data is the identity.
  const RGBA colour{0.2f, 0.4f, 0.6f, 1};
  const RGBA cubed = pixel(filter("CIColorCube", flat(2, 2, colour))->outputImage(), 0, 0);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(cubed[c], colour[c], 1e-6);

  auto curve = img::Filter::make("CIToneCurve");
  // The number of components counts too: a curve point has two, so a vector of four is refused.
  EXPECT_THROW(curve->setValue("inputPoint1", img::Vector{1, 2, 3, 4}), img::FilterError);
  auto tint = img::Filter::make("CITemperatureAndTint");
  EXPECT_EQ(std::get<img::Vector>(tint->value("inputNeutral")), (img::Vector{6500, 0}));
}

namespace {

// A custom filter: mirrors its input about the vertical line x = inputCentre.
class MirrorFilter : public img::Filter {
 public:
  // The input table gives setValue the names and types it checks against and the values to start
  // from. The centre starts at 0, while the image has no default.
  MirrorFilter()
      : Filter("MirrorFilter",
               {{"inputImage", img::InputType::Image, {}, "Image"}, {"inputCentre", img::InputType::Number, 0.0, "Centre"}},
               {"Mirror", {"Custom Filters"}, {{"inputCentre", "Centre"}}}) {}

 protected:
  img::Image makeOutputImage() const override {
    const img::Image in = image("inputImage");
    // A null input is turned into an empty result with a message, as for the built-in filters, so
    // the code below can count on a real extent.
    if (!in) return failure("needs inputImage");
    const double c = number("inputCentre");
    const img::Rect e = in.extent();
    // Mirroring swaps the ends: the old right edge becomes the new left one. With centre 0, an
    // extent from 0 to 4 becomes -4 to 0.
    const img::Rect mirrored{2 * c - e.maxX(), e.y, e.width, e.height};
    // The first lambda tells the engine which part of the input a piece of output needs. Mirroring
    // is its own inverse, so the same formula serves in both directions. Both lambdas copy the
    // centre, because they run at render time, after this method has returned.
    return img::GeneralKernel::apply(
        mirrored, {in},
        [c](std::size_t, const img::Rect& r) { return img::Rect{2 * c - r.maxX(), r.y, r.width, r.height}; },
        [c](const std::vector<img::Sampler>& inputs, float* out, std::size_t n, std::int64_t x, std::int64_t y) {
          // Works on pixel centres: with centre 0, output pixel -4 has its centre at -3.5 and
          // samples 3.5, the centre of pixel 3. Leaving out the 0.5 would sample between two
          // pixels.
          for (std::size_t i = 0; i < n; ++i) inputs[0].sample(2 * c - (double(x + std::int64_t(i)) + 0.5), y + 0.5, out + 4 * i);
        });
  }
};

}  // namespace

TEST(FilterApi, CustomFiltersAndKernels) {
  // The registry is shared by the whole process, and the name stays registered after this test
  // ends.
  img::FilterRegistry::registerFilter("MirrorFilter", [] { return std::make_shared<MirrorFilter>(); },
                                      {"Mirror", {"Custom Filters"}, {{"inputCentre", "Centre"}}});
  EXPECT_TRUE(img::FilterRegistry::isRegistered("MirrorFilter"));
  const auto names = img::FilterRegistry::names("Custom Filters");
  EXPECT_NE(std::find(names.begin(), names.end(), "MirrorFilter"), names.end());

  auto mirror = img::Filter::make("MirrorFilter");
  ASSERT_TRUE(mirror);
  EXPECT_EQ(mirror->attributes().categories.at(0), "Custom Filters");
  const img::Image ramp = floatImage(4, 1, [](int x, int) { return RGBA{float(x), 0, 0, 1}; });
  mirror->setValue("inputImage", ramp);
  mirror->setValue("inputCentre", 0.0);
  const img::Image out = mirror->outputImage();
  // The ramp holds x in its red channel, so a pixel's value tells which input pixel it came from.
  EXPECT_EQ(out.extent(), (Rect{-4, 0, 4, 1}));
  EXPECT_EQ(pixel(out, -1, 0)[0], 0.0f);
  EXPECT_EQ(pixel(out, -4, 0)[0], 3.0f);

  // A colour kernel of two inputs.
  const img::Image sum = img::ColorKernel::apply(
      ramp.extent(), {ramp, flat(4, 1, {0.5f, 0, 0, 1})},
      [](const std::vector<const float*>& in, float* out, std::size_t n, std::int64_t, std::int64_t) {
        // The loop runs over floats, not pixels, so every fourth one is alpha. It is copied from
        // the first input, since adding two opaque alphas would give 2. At x = 2 red becomes 2 +
        // 0.5.
        for (std::size_t i = 0; i < 4 * n; ++i) out[i] = i % 4 == 3 ? in[0][i] : in[0][i] + in[1][i];
      });
  EXPECT_EQ(pixel(sum, 2, 0)[0], 2.5f);
}

TEST(Canvas, DrawsStretchedAndRotatedBitmaps) {
  // A 2 x 1 bitmap: red on the left, blue on the right.
  img::Bitmap two = img::Bitmap::make(2, 1, img::PixelFormat::RGBA8);
  // The second pixel starts at byte 4, so bytes 6 and 7 are its blue and alpha.
  two.row(0)[0] = 255;
  two.row(0)[3] = 255;
  two.row(0)[6] = 255;
  two.row(0)[7] = 255;

  img::Canvas canvas({4, 2}, 1);
  canvas.drawBitmap(two, {0, 0, 4, 2});  // stretched over the whole canvas
  const img::Bitmap stretched = canvas.makeBitmap();
  EXPECT_EQ(stretched.row(0)[0], 255);   // top-left red
  // Byte 14 is the blue and byte 12 the red of the fourth pixel. No red may have leaked this far,
  // even though the picture was stretched.
  EXPECT_EQ(stretched.row(1)[14], 255);  // bottom-right blue
  EXPECT_EQ(stretched.row(1)[12], 0);

  // A quarter turn clockwise on screen: left (red) goes to the top, exactly.
  img::Canvas turned({1, 2}, 1);
  // The rectangle is centred on (0.5, 1), the middle of the 1 x 2 canvas. Turned about that point,
  // its 2 x 1 shape covers the canvas exactly, so no edge pixel is mixed with the background.
  turned.drawBitmap(two, {-0.5, 0.5, 2, 1}, M_PI / 2);
  const img::Bitmap t = turned.makeBitmap();
  EXPECT_EQ((std::array<int, 4>{t.row(0)[0], t.row(0)[1], t.row(0)[2], t.row(0)[3]}), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ((std::array<int, 4>{t.row(1)[0], t.row(1)[1], t.row(1)[2], t.row(1)[3]}), (std::array<int, 4>{0, 0, 255, 255}));

  // Scale: 2 pixels per point; an empty canvas is transparent.
  img::Canvas blank({3, 2}, 2);
  const img::Bitmap b = blank.makeBitmap();
  // A canvas is sized in points: 3 x 2 points at a scale of 2 make 6 x 4 pixels.
  EXPECT_EQ(b.width(), 6);
  EXPECT_EQ(b.height(), 4);
  EXPECT_EQ(b.row(3)[3], 0);
}

// An image clamped to its extent repeats its edge pixels outwards: around the picture,
// in the corners, and for a region that does not touch the picture at all.
TEST(Engine, ClampedImagesRepeatTheirEdges) {
  img::Bitmap b = img::Bitmap::make(3, 2, img::PixelFormat::RGBA8, img::ColorSpace::SRGB);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      // Red encodes the column and green the row, so a pixel repeated from the wrong place cannot
      // pass unnoticed.
      p[0] = std::uint8_t(40 * x + 10), p[1] = std::uint8_t(100 * y + 20), p[2] = 7, p[3] = 255;
    }
  const img::Image clamped = img::Image::fromBitmap(b).clampedToExtent();
  const img::Context context({img::WorkingSpace::DeviceRGB});
  // The first rectangle encloses the picture with a border all round. The second lies wholly to
  // its right and the third beyond its top left corner, where a tile shares no pixel with the
  // source.
  for (const Rect rect : {Rect{-2, -3, 7, 7}, Rect{5, 0, 2, 2}, Rect{-4, 4, 2, 1}}) {
    const auto out = context.render(clamped, rect);
    ASSERT_TRUE(out);
    for (int j = 0; j < out->height(); ++j)
      for (int i = 0; i < out->width(); ++i) {
        // Bitmap rows run top-down, grid rows bottom-up.
        const int x = int(rect.x) + i, y = int(rect.maxY()) - 1 - j;
        const int sx = std::clamp(x, 0, 2), sy = std::clamp(y, 0, 1);
        // The nearest pixel inside the picture is the expected one. Its row is flipped because y =
        // 0 is the bitmap's last row.
        const std::uint8_t* expected = b.row(1 - sy) + 4 * sx;
        const std::uint8_t* actual = out->row(j) + 4 * i;
        ASSERT_EQ(std::vector<int>(actual, actual + 4), std::vector<int>(expected, expected + 4))
            << "at " << x << ", " << y << " of " << rect.x << ", " << rect.y;
      }
  }
}

// A node that two others read is computed once per tile, and both readers see the same
// pixels as when it is computed for each.
TEST(Engine, ANodeReadTwiceIsComputedOncePerTile) {
  // The counter is atomic because tiles may be computed on different threads, and shared because
  // the node keeps its own copy of the lambda.
  auto calls = std::make_shared<std::atomic<int>>(0);
  const Rect extent{0, 0, 300, 100};
  // A node without inputs that fills its buffer from coordinates alone, so its pixels are known
  // exactly and its runs can be counted.
  const auto node = std::make_shared<img::engine::FunctionNode>(
      extent, std::vector<img::engine::NodePtr>{},
      [](std::size_t, const img::IRect& region) { return region; },
      [calls](img::engine::Buffer& out, img::engine::Evaluator&) {
        ++*calls;
        for (std::int64_t y = out.region().y; y < out.region().maxY(); ++y)
          for (std::int64_t x = out.region().x; x < out.region().maxX(); ++x) {
            float* p = out.at(x, y);
            p[0] = float(x) / 300, p[1] = float(y) / 100, p[2] = 0.25f, p[3] = 1;
          }
      });
  const img::Image shared = img::Image::fromNode(node);
  const img::Image dimmed = filter("CIColorMatrix", shared, {{"inputRVector", img::Vector{0.5, 0, 0, 0}}})->outputImage();
  // Darken reads the node twice, once through the matrix and once directly as its backdrop.
  const img::Image both = filter("CIDarkenBlendMode", dimmed, {{"inputBackgroundImage", shared}})->outputImage();
  const img::Context context({img::WorkingSpace::DeviceRGB});
  const auto out = context.render(both, extent);
  ASSERT_TRUE(out);
  // Columns need two tiles, as 300 is more than 256, and rows need two, as 100 is more than 64.
  // Computing the node for each reader would double the count to 8.
  const int tiles = 2 * 2;  // 300 x 100 in tiles of 256 x 64
  EXPECT_EQ(calls->load(), tiles);
  // Darken of (x/600, y/100, 0.25) over (x/300, y/100, 0.25) is the first.
  const std::uint8_t* p = out->row(0) + 4 * 299;
  // The first bitmap row is y = 99. Red there is 299 / 600 * 255, about 127; the tolerance of 1
  // allows for rounding to bytes.
  EXPECT_NEAR(p[0], 299.0 / 600 * 255, 1);
  EXPECT_NEAR(p[1], 99.0 / 100 * 255, 1);
  // The reader that changes its pixels in place must not change what the other reads.
  const img::Image product = filter("CIMultiplyBlendMode", dimmed, {{"inputBackgroundImage", shared}})->outputImage();
  const auto multiplied = context.render(product, extent);
  ASSERT_TRUE(multiplied);
  // The product should be about 127. Had halving red overwritten the shared buffer, the backdrop
  // would be halved as well and the result would be about 63.
  EXPECT_NEAR(multiplied->row(0)[4 * 299], 299.0 / 600 * 299.0 / 300 * 255, 1);

  // As the grain is laid on: a blend only reads the node (sharing the kept pixels), then
  // the other reader takes them and changes them in place.
  img::Bitmap grey = img::Bitmap::make(300, 100, img::PixelFormat::RGBA8, img::ColorSpace::SRGB);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      std::uint8_t* g = grey.row(y) + 4 * x;
      // 204 / 255 = 0.8, so multiplying by this layer scales the channels by 0.8.
      g[0] = g[1] = g[2] = 204, g[3] = 255;
    }
  const img::Image laid =
      filter("CIMultiplyBlendMode", shared, {{"inputBackgroundImage", img::Image::fromBitmap(grey)}})->outputImage();
  const img::Image grained = filter("CIDarkenBlendMode", dimmed, {{"inputBackgroundImage", laid}})->outputImage();
  *calls = 0;
  // The count has been set back to zero, as the render of the product ran the node too. The node
  // again has two readers, one of which now sits a step deeper in the graph.
  const auto darkened = context.render(grained, extent);
  ASSERT_TRUE(darkened);
  EXPECT_EQ(calls->load(), tiles);
  for (const int x : {0, 150, 299}) {
    const std::uint8_t* q = darkened->row(0) + 4 * x;
    // Red is the smaller of 0.5 and 0.8 times x / 300, so it comes from the dimmed branch; green
    // and blue come from the grey one. A buffer changed too early would show in one of them.
    EXPECT_NEAR(q[0], std::min(x / 600.0, x / 300.0 * 0.8) * 255, 1) << x;
    EXPECT_NEAR(q[1], std::min(99 / 100.0, 99 / 100.0 * 0.8) * 255, 1) << x;
    EXPECT_NEAR(q[2], 0.25 * 0.8 * 255, 1) << x;
  }
}

// Point operations one after another: each finds what lies outside the extent of the one
// before it transparent, and is told where its pixels are.
TEST(Engine, ChainedPointOperationsKeepTheirExtentsAndPositions) {
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  const img::engine::NodePtr source = std::make_shared<img::engine::ConstantNode>(grey, Rect{0, 0, 300, 100});
  // Turns a change to one pixel into the form a PointNode calls: a run of n pixels starting at (x,
  // y), of which the i-th lies at x + i.
  const auto each = [](auto change) {
    return [change](float* p, std::size_t n, std::int64_t x, std::int64_t y) {
      for (std::size_t i = 0; i < n; ++i) change(p + 4 * i, x + std::int64_t(i), y);
    };
  };
  const auto redder = std::make_shared<img::engine::PointNode>(
      source, each([](float* p, std::int64_t, std::int64_t) { p[0] += 0.25f; }));
  // This step is confined to columns 40 to 269 and rows 10 to 59. What its source holds outside
  // that area must not reach the next step.
  const auto greenless = std::make_shared<img::engine::PointNode>(
      redder, each([](float* p, std::int64_t, std::int64_t) { p[1] *= 0.5f; }), Rect{40, 10, 230, 50});
  // The last step covers the full area again and writes its own position into blue. It leaves red
  // and green alone, so they show what arrived from the step before.
  const auto placed = std::make_shared<img::engine::PointNode>(
      greenless,
      each([](float* p, std::int64_t x, std::int64_t y) { p[2] = float(x) / 300 + float(y) / 1000, p[3] = 1; }),
      Rect{0, 0, 300, 100});
  const img::Context context({img::WorkingSpace::DeviceRGB, img::WorkingFormat::RGBAf});
  const auto out = context.render(img::Image::fromNode(placed), {0, 0, 300, 100}, img::PixelFormat::RGBAf);
  ASSERT_TRUE(out);
  // The samples lie on both sides of each edge: 39 and 40, 269 and 270, 9 and 10, 59 and 60 for
  // the cropped area, 255 and 256, 63 and 64 for the tiles.
  for (const int y : {0, 9, 10, 59, 60, 63, 64, 99})
    for (const int x : {0, 39, 40, 255, 256, 269, 270, 299}) {
      const float* p = reinterpret_cast<const float*>(out->row(99 - y)) + 4 * x;
      const bool inside = x >= 40 && x < 270 && y >= 10 && y < 60;
      // Inside, red is 0.5 + 0.25 and green 0.5 * 0.5. Outside, both are zero although the source
      // is grey there, because the middle step's extent cut it off.
      EXPECT_FLOAT_EQ(p[0], inside ? 0.75f : 0) << x << ", " << y;
      EXPECT_FLOAT_EQ(p[1], inside ? 0.25f : 0) << x << ", " << y;
      EXPECT_FLOAT_EQ(p[2], float(x) / 300 + float(y) / 1000) << x << ", " << y;
      EXPECT_FLOAT_EQ(p[3], 1) << x << ", " << y;
    }
}

// Shrinking a picture well below half its size samples the bitmap directly; the result is
// the same as sampling the converted picture (here forced by an identity step between).
TEST(Engine, ShrinkingFromTheBitmapMatchesShrinkingTheConvertedPicture) {
  img::Bitmap b = img::Bitmap::make(97, 61, img::PixelFormat::RGBA8, img::ColorSpace::SRGB);
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      // The conversion to a byte wraps, so red jumps from high to low every 36 columns or so. Such
      // hard edges bring out small differences in the sampling weights.
      p[0] = std::uint8_t(x * 7 + y), p[1] = std::uint8_t(y * 11), p[2] = std::uint8_t(x ^ y), p[3] = 255;
    }
  const img::Image picture = img::Image::fromBitmap(b);
  const img::Image converted = filter("CIColorMatrix", picture, {})->outputImage();  // identity, not a bitmap
  // The two factors differ, so exchanged axes would show, and the offsets are fractional, so no
  // sample lines up with the pixel grid.
  const img::AffineTransform shrink{0.31, 0, 0, 0.27, 1.5, -0.25};
  // Linear light makes the conversion matter: averaging the stored sRGB bytes and converting
  // afterwards would give other values than converting first.
  const img::Context context({img::WorkingSpace::LinearSRGB, img::WorkingFormat::RGBAf});
  // The shrunk picture reaches from 1.5 to 31.57 across and from -0.25 to 16.22 up, so this
  // rectangle also takes in its soft edges.
  const Rect rect{0, -1, 33, 18};
  const auto direct = context.render(picture.transformed(shrink), rect, img::PixelFormat::RGBAf);
  const auto general = context.render(converted.transformed(shrink), rect, img::PixelFormat::RGBAf);
  ASSERT_TRUE(direct && general);
  for (int y = 0; y < direct->height(); ++y)
    for (int x = 0; x < direct->width() * 4; ++x) {
      const float a = reinterpret_cast<const float*>(direct->row(y))[x];
      const float g = reinterpret_cast<const float*>(general->row(y))[x];
      ASSERT_NEAR(a, g, 1e-6f) << "row " << y << ", value " << x;
    }
  // A canvas drawing the bitmap small (a viewport copy), edges repeated, the same way.
  img::Canvas fromBitmap({29, 19}, 1), fromPicture({29, 19}, 1);
  fromBitmap.drawBitmap(b, {0, 0, 29, 19});
  // The scale maps 97 x 61 exactly onto 29 x 19, the area that the bitmap was drawn into.
  fromPicture.drawImage(converted, img::AffineTransform::scale(29.0 / 97, 19.0 / 61));
  const img::Bitmap small = fromBitmap.makeBitmap(img::PixelFormat::RGBAf);
  const img::Bitmap reference = fromPicture.makeBitmap(img::PixelFormat::RGBAf);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 29 * 4; ++x)
      ASSERT_NEAR(reinterpret_cast<const float*>(small.row(y))[x], reinterpret_cast<const float*>(reference.row(y))[x],
                  1e-6f)
          << "canvas row " << y << ", value " << x;
}

// Faulting a fresh picture's pages in from another thread while it is written must never
// change a byte: the writer's bytes all survive, at both ends of the block.
TEST(PictureMemory, PagesFaultedInWhileWrittenKeepEveryByte) {
  // 40 MiB spans thousands of pages, which gives the other thread time to run alongside the
  // writes.
  const std::size_t bytes = std::size_t(40) << 20;
  const auto block = img::allocatePictureBytes(bytes);
  ASSERT_TRUE(block);
  {
    // The inner braces matter: the helper is destroyed at their end, before the bytes are checked.
    img::PagesFaultedIn faulting(block.get(), bytes);
    // Writes go 512 bytes apart, several to a page, so a page may be faulted in between two of
    // them. Values run from 1 to 251 and are never 0, so a byte lost to a zeroed page is noticed.
    for (std::size_t i = 0; i < bytes; i += 512) block[i] = std::uint8_t(1 + i / 512 % 251);
  }
  for (std::size_t i = 0; i < bytes; i += 512) ASSERT_EQ(block[i], std::uint8_t(1 + i / 512 % 251)) << i;
  // The last byte is not a multiple of 512, so nothing has written to it. It shows that the block
  // starts out zeroed and that faulting pages in leaves no marks.
  EXPECT_EQ(block[bytes - 1], 0);  // untouched bytes stay zero
}
