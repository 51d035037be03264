// The crop tool's rules without a display: the frame of each ratio, the rotated framing
// and the stored geometry (against values worked out from the rules by hand, with the
// zoom and the scale in single precision as the tool keeps them), the wheel's step and
// snap, the panel's behaviour, the text form of --crop, and how the geometry cuts
// pictures, also of a RAW photo and of one stored on its side.
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/PresetManager.h"
#include "editor/CropDescription.h"
#include "editor/CropRotate.h"
#include "editor/EditorSession.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/FilterChain.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "tests/support/TestMedia.h"

using namespace orvane;

namespace {

constexpr double kPi = 3.14159265358979323846;
const img::Size kPanel{375, 500};

// A panel of `bounds` showing a photo of `photo`, framed at `ratio` (or the photo's own
// proportions) and turned by `degrees` with the wheel.
struct Panel {
  QELCropRotate tool;
  Panel(img::Size photo, img::Size bounds = kPanel, CropLayout layout = CropLayout::Phone, double wheel = 1001)
      : tool(layout) {
    tool.PresentCropRotateView(photo, bounds, wheel);
  }
  void frame(int ratio, double degrees) {
    if (ratio >= 0) tool.selectRatio(ratio);
    if (degrees != 0) {
      tool.instrumentChanged(kRotateInstrument);
      tool.wheelScrolled(tool.wheel().offsetForAngle(degrees));
    }
  }
};

struct Delegate : QELCropRotateDelegate {
  std::vector<bool> calls;
  void qelCropRotate(QELCropRotate&, bool cropped) override { calls.push_back(cropped); }
};

img::Bitmap pattern(int width, int height) {
  img::Bitmap b = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = std::uint8_t(x * 7 + y), p[1] = std::uint8_t(y * 5), p[2] = std::uint8_t(x ^ y), p[3] = 255;
    }
  return b;
}

}  // namespace

TEST(CropFrame, EachRatioInsideTheBounds) {
  struct Case {
    int ratio;
    img::Size bounds;
    CropLayout layout;
    double width, height;
  };
  const Case cases[] = {
      {0, kPanel, CropLayout::Phone, 375, 210.9375},
      {1, kPanel, CropLayout::Phone, 375, 281.25},
      {2, kPanel, CropLayout::Phone, 375, 300},
      {3, kPanel, CropLayout::Phone, 375, 375},
      {4, kPanel, CropLayout::Phone, 375, 468.75},  // 400 wide at full height: held to the width
      {5, kPanel, CropLayout::Phone, 375, 500},
      {6, kPanel, CropLayout::Phone, 281.25, 500},
      // A wide panel: wide frames are held to its height, the square to its smaller side
      // in both twins.
      {0, {600, 400}, CropLayout::Tablet, 600, 337.5},
      {1, {600, 400}, CropLayout::Tablet, 400 * 4.0 / 3, 400},
      {2, {600, 400}, CropLayout::Tablet, 500, 400},
      {3, {600, 400}, CropLayout::Tablet, 400, 400},
      {3, {600, 400}, CropLayout::Phone, 400, 400},
      {4, {600, 400}, CropLayout::Tablet, 320, 400},
      {6, {600, 400}, CropLayout::Tablet, 225, 400},
  };
  for (const Case& c : cases) {
    const CropRatio& r = kCropRatios[std::size_t(c.ratio)];
    const img::Size frame = cropGridProportions(r.x, r.y, c.bounds, c.layout);
    EXPECT_DOUBLE_EQ(frame.width, c.width) << cropRatioLabel(r) << " in " << c.bounds.width;
    EXPECT_DOUBLE_EQ(frame.height, c.height) << cropRatioLabel(r) << " in " << c.bounds.width;
  }
}

TEST(CropFrame, StoredGeometryOfEachRatioAndRotation) {
  // Photo, ratio (-1: the photo's own), wheel angle; then the zoom and scale the tool
  // keeps, the crop's size and its corner in the photo (from the bottom left).
  struct Case {
    const char* photo;
    img::Size size;
    int ratio;
    double degrees;
    double zoom, scale;
    img::Size crop;
    img::Point corner;
  };
  const Case cases[] = {
      {"landscape", {4000, 3000}, 0, 0, 0.09375, 1.0, {4000, 2249}, {0.0, 375.0}},
      {"landscape", {4000, 3000}, 1, 0, 0.09375, 1.0, {4000, 2999}, {0.0, 0.0}},
      {"landscape", {4000, 3000}, 2, 0, 0.10000000149011612, 1.0, {3749, 2998}, {125.00002793967678, 2.2351741563e-05}},
      {"landscape", {4000, 3000}, 3, 0, 0.125, 1.0, {3000, 2999}, {500.0, 0.0}},
      {"landscape", {4000, 3000}, 4, 0, 0.15625, 1.0, {2400, 2999}, {800.0, 0.0}},
      {"landscape", {4000, 3000}, 5, 0, 0.1666666716337204, 1.0, {2249, 2998}, {875.0000335276118, 4.47034822e-05}},
      {"landscape", {4000, 3000}, 6, 0, 0.1666666716337204, 1.0, {1687, 2998}, {1156.2500251457088, 4.47034822e-05}},
      {"portrait", {3000, 4000}, 0, 0, 0.125, 1.0, {3000, 1686}, {0.0, 1156.25}},
      {"portrait", {3000, 4000}, 1, 0, 0.125, 1.0, {3000, 2249}, {0.0, 875.0}},
      {"portrait", {3000, 4000}, 2, 0, 0.125, 1.0, {3000, 2399}, {0.0, 800.0}},
      {"portrait", {3000, 4000}, 3, 0, 0.125, 1.0, {3000, 2999}, {0.0, 500.0}},
      {"portrait", {3000, 4000}, 4, 0, 0.125, 1.0, {3000, 3749}, {0.0, 125.0}},
      {"portrait", {3000, 4000}, 5, 0, 0.125, 1.0, {3000, 3999}, {0.0, 0.0}},
      {"portrait", {3000, 4000}, 6, 0, 0.125, 1.0, {2250, 3999}, {375.0, 0.0}},
      // The ends of the wheel, and a degree past zero.
      {"landscape", {4000, 3000}, -1, 45, 0.09375, 1.6499158143997192, {4000, 2999}, {1785.7143174109042, -1.22918343e-05}},
      {"landscape", {4000, 3000}, -1, -45, 0.09375, 1.6499158143997192, {4000, 2999}, {499.99999707489235, 1714.2857481561814}},
      {"portrait", {3000, 4000}, 0, 45, 0.125, 1.1048543453216553, {3000, 1686}, {1080.0000326762192, 499.999990437311}},
      {"portrait", {3000, 4000}, 6, -45, 0.125, 1.4731391668319702, {2250, 3999}, {3.08982847e-05, 1580.000044005291}},
      {"landscape", {4000, 3000}, 1, 10, 0.09375, 1.2163386344909668, {4000, 2999}, {594.8458757105583, -2.00913725e-05}},
      {"landscape", {4000, 3000}, -1, -1, 0.09375, 1.0231175422668457, {4000, 2999}, {19.90102204475999, 68.23222199052452}},
      // The test media's phone photo stored on its side (upright 428 x 640) and the
      // developed Canon RAW file (3504 x 2336).
      {"exif", {428, 640}, 3, 12.5, 0.8761682510375977, 1.1927356719970703, {427, 426}, {77.66697440647494, 106.00001551970769}},
      {"exif", {428, 640}, -1, -7, 0.78125, 1.1747807264328003, {428, 639}, {7.53213842e-06, 71.83902642715827}},
      {"raw", {3504, 2336}, 0, 3, 0.1070205494761467, 1.0280685424804688, {3503, 1969}, {100.33791328956772, 121.53087418997427}},
      {"raw", {3504, 2336}, 5, 0, 0.2140410989522934, 1.0, {1751, 2334}, {876.0000125312804, 1.67083738e-05}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.photo) + " ratio " + std::to_string(c.ratio) + " at " + std::to_string(c.degrees));
    Panel panel(c.size);
    panel.frame(c.ratio, c.degrees);
    ASSERT_TRUE(panel.tool.cropGridVisible());
    EXPECT_DOUBLE_EQ(panel.tool.scrollView().zoomScale, c.zoom);
    const CropGeometry g = panel.tool.currentCrop();
    EXPECT_TRUE(g.wasImageCroppedOrRotated);
    EXPECT_FLOAT_EQ(g.angleScaleProperty, float(c.scale));
    EXPECT_FLOAT_EQ(g.angleProperty, float(c.degrees * kPi / 180));
    EXPECT_FLOAT_EQ(g.manualScaleProperty, float(1 / c.zoom));
    EXPECT_EQ(g.rectSizeProperty, c.crop);
    EXPECT_NEAR(g.drawAtPointProperty.x, c.corner.x, 1e-6);
    EXPECT_NEAR(g.drawAtPointProperty.y, c.corner.y, 1e-6);
    EXPECT_EQ(g.ratio, c.ratio >= 0 ? c.ratio : CropGeometry::kPhotoProportions);
  }
}

TEST(CropFrame, TheTurnedFrameStaysOnThePhoto) {
  // Rule of the scale: the photo is enlarged just enough for the turned frame. At every
  // angle of the wheel the corners of the crop, taken back into the photo, lie on it.
  for (const img::Size photo : {img::Size{4000, 3000}, img::Size{3000, 4000}}) {
    for (int ratio = -1; ratio < 7; ++ratio) {
      for (double degrees = -45; degrees <= 45; degrees += 7.5) {
        Panel panel(photo);
        panel.frame(ratio, degrees == 0 ? 0.5 : degrees);
        const CropGeometry g = panel.tool.currentCrop();
        const img::AffineTransform back = cropTransform(g).inverted();
        const img::Size size = g.rectSizeProperty;
        for (const img::Point o : {img::Point{0, 0}, img::Point{size.width, 0}, img::Point{0, size.height},
                                   img::Point{size.width, size.height}}) {
          const img::Point p = back.apply(o);
          EXPECT_GE(p.x, -0.01) << ratio << " " << degrees;
          EXPECT_GE(p.y, -0.01) << ratio << " " << degrees;
          EXPECT_LE(p.x, photo.width + 0.01) << ratio << " " << degrees;
          EXPECT_LE(p.y, photo.height + 0.01) << ratio << " " << degrees;
        }
      }
    }
  }
}

TEST(CropWheel, StepEndsAndSnap) {
  QELCropRotate tool;
  tool.PresentCropRotateView({4000, 3000}, kPanel, 375);
  const RotationWheel& wheel = tool.wheel();
  EXPECT_DOUBLE_EQ(wheel.leftInset, 375 / 2.0 - 5.5);
  EXPECT_DOUBLE_EQ(wheel.zeroOffset, 45.5 * 11 - 375 / 2.0);
  EXPECT_EQ(wheel.contentOffset, wheel.zeroOffset);
  EXPECT_EQ(tool.GetAngle(), 0.0f) << "cell 45 is exactly 0";
  tool.wheelScrolled(wheel.zeroOffset + 11);
  EXPECT_DOUBLE_EQ(wheel.angleDegrees(), 1);
  tool.wheelScrolled(wheel.zeroOffset - 11);
  EXPECT_DOUBLE_EQ(wheel.angleDegrees(), -1);
  tool.wheelScrolled(-1e6);
  EXPECT_DOUBLE_EQ(wheel.angleDegrees(), -45) << "the wheel ends at -45";
  tool.wheelScrolled(1e6);
  EXPECT_DOUBLE_EQ(wheel.angleDegrees(), 45) << "and at 45";
  EXPECT_FLOAT_EQ(tool.GetAngle(), float(kPi / 4));

  // Where drags end: (from, aimed at) in degrees -> where the wheel stops.
  struct Snap {
    double from, aim, stop;
  };
  const Snap snaps[] = {
      {10, -20, 0},       // a fling from +10 towards -20 stops at 0
      {-3, 8, 0},         // and the other way
      {1, 0.3, 0},        // a third of a cell or less from zero is zero
      {-1, -0.33, 0},
      {2, 0.34, 0.34},    // just beyond it stays
      {1, 5, 5},
      {0, -3, -3},        // from zero itself either way
      {40, 60, 45},       // and never past an end
  };
  for (const Snap& s : snaps) {
    tool.wheelScrolled(wheel.offsetForAngle(s.from));
    const double stop = tool.wheelDragEnded(wheel.offsetForAngle(s.aim));
    tool.wheelScrolled(stop);
    EXPECT_NEAR(wheel.angleDegrees(), s.stop, 1e-9) << s.from << " -> " << s.aim;
  }
}

TEST(CropPanel, RatiosInstrumentsUseAndLeave) {
  Delegate delegate;
  QELCropRotate tool;
  tool.setDelegate(&delegate);
  tool.PresentCropRotateView({4000, 3000}, kPanel, 375);
  EXPECT_TRUE(tool.wasCropRotatePresented());
  EXPECT_EQ(tool.instrument(), kCropInstrument);
  EXPECT_FALSE(tool.cropGridVisible());
  EXPECT_FALSE(tool.scrollView().takesTouches) << "without a frame the photo only fits";
  EXPECT_DOUBLE_EQ(tool.scrollView().zoomScale, 0.09375);

  // Nothing to crop: "use" just closes.
  EXPECT_EQ(tool.CropRotateUseButtonTouchUpInside(), QELCropRotate::UseResult::Closed);
  EXPECT_TRUE(delegate.calls.empty());

  // A ratio, tapped again at 0 degrees: the frame goes.
  tool.PresentCropRotateView({4000, 3000}, kPanel, 375);
  tool.selectRatio(3);
  EXPECT_TRUE(tool.cropGridVisible());
  EXPECT_TRUE(tool.scrollView().takesTouches);
  tool.selectRatio(3);
  EXPECT_FALSE(tool.cropGridVisible());
  EXPECT_FALSE(tool.selectedRatio());

  // Turned by 10 degrees, deselecting keeps a frame of the photo's proportions.
  tool.selectRatio(0);
  tool.instrumentChanged(kRotateInstrument);
  tool.wheelScrolled(tool.wheel().offsetForAngle(10));
  tool.selectRatio(0);
  EXPECT_TRUE(tool.cropGridVisible());
  EXPECT_DOUBLE_EQ(tool.cropGrid().width, 375);
  EXPECT_DOUBLE_EQ(tool.cropGrid().height, 281.25);

  // The zoom stays between its minimum and 3; a zoom marks the frame as worked on.
  tool.zoomBy(100);
  EXPECT_DOUBLE_EQ(tool.scrollView().zoomScale, 3.0);
  EXPECT_TRUE(tool.isZoomFactorDirty());
  tool.zoomBy(1e-6);
  EXPECT_DOUBLE_EQ(tool.scrollView().zoomScale, tool.scrollView().minimumZoomScale);

  // "use" stores the geometry, tells the editor and waits for the cropped frame.
  EXPECT_EQ(tool.CropRotateUseButtonTouchUpInside(), QELCropRotate::UseResult::Cropped);
  EXPECT_EQ(delegate.calls, std::vector<bool>{true});
  EXPECT_TRUE(tool.wasImageCroppedOrRotated());
  EXPECT_EQ(tool.cropGeometry(), tool.currentCrop());
  EXPECT_FALSE(tool.cropResultShown());
  dispatch::NotificationCenter::defaultCenter().post(kCropRotateNotification);
  EXPECT_TRUE(tool.cropResultShown());
  tool.finishUse();
  EXPECT_FALSE(tool.isShown());

  // Shown again: as it was left. Leaving changes nothing that was stored.
  tool.PresentCropRotateView({4000, 3000}, kPanel, 375);
  EXPECT_TRUE(tool.cropGridVisible()) << "the angle is not 0";
  EXPECT_EQ(tool.instrument(), kRotateInstrument);
  const CropGeometry stored = tool.cropGeometry();
  tool.wheelScrolled(tool.wheel().offsetForAngle(-20));
  tool.CropRotateCloseButtonTouchUpInside();
  EXPECT_EQ(tool.cropGeometry(), stored);

  // Back to 0 degrees with no ratio and no zoom after the crop: "use" removes the crop.
  tool.PresentCropRotateView({4000, 3000}, kPanel, 375);
  tool.wheelScrolled(tool.wheel().zeroOffset);
  tool.selectRatio(1);
  tool.selectRatio(1);
  EXPECT_FALSE(tool.cropGridVisible());
  EXPECT_EQ(tool.CropRotateUseButtonTouchUpInside(), QELCropRotate::UseResult::CropRemoved);
  EXPECT_EQ(delegate.calls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(tool.wasImageCroppedOrRotated());
  // A cropped frame that never comes: the crop of before is back.
  tool.revertUse();
  EXPECT_TRUE(tool.wasImageCroppedOrRotated());
}

TEST(CropPanel, AWheelBackAtZeroLeavesNothingToCrop) {
  QELCropRotate tool;
  tool.PresentCropRotateView({4000, 3000}, kPanel, 375);
  tool.instrumentChanged(kRotateInstrument);
  tool.wheelScrolled(tool.wheel().offsetForAngle(5));
  EXPECT_TRUE(tool.cropGridVisible()) << "a turn shows the photo's own frame";
  tool.wheelScrolled(tool.wheel().offsetForAngle(0.2));
  tool.wheelScrolled(tool.wheelDragEnded(tool.wheel().contentOffset));
  tool.wheelSettled();
  EXPECT_EQ(tool.GetAngle(), 0.0f);
  EXPECT_FALSE(tool.cropGridVisible());
  EXPECT_FALSE(tool.scrollView().takesTouches);
}

TEST(CropPanel, TheTabletPicksTheMatchingRatioAndFollowsSizeChanges) {
  QELCropRotate tool(CropLayout::Tablet);
  tool.PresentCropRotateView({4000, 3000}, {1000, 600}, 600);
  tool.instrumentChanged(kRotateInstrument);
  tool.wheelScrolled(tool.wheel().offsetForAngle(5));
  ASSERT_TRUE(tool.selectedRatio());
  EXPECT_EQ(*tool.selectedRatio(), 1) << "a 4:3 photo's own frame shows as 4:3";

  // A size change keeps the angle, the ratio and the part of the photo under the frame.
  tool.zoomBy(1.5);
  tool.scrollBy({-30, 12});
  const CropGeometry before = tool.currentCrop();
  const img::Point centre = before.centrePointProperty;
  tool.redrawElements({700, 800}, 420);
  EXPECT_NEAR(tool.wheel().angleDegrees(), 5, 1e-9);
  EXPECT_EQ(*tool.selectedRatio(), 1);
  EXPECT_DOUBLE_EQ(tool.cropGrid().width, 700);
  const CropGeometry after = tool.currentCrop();
  EXPECT_NEAR(after.centrePointProperty.x, centre.x, 1.5);
  EXPECT_NEAR(after.centrePointProperty.y, centre.y, 1.5);
  EXPECT_NEAR(after.rectSizeProperty.width / after.angleScaleProperty,
              before.rectSizeProperty.width / before.angleScaleProperty, 2)
      << "the same stretch of the photo fills the frame";
}

TEST(CropText, ReadsBackTheGeometryAndExplainsMistakes) {
  Panel panel({4000, 3000});
  panel.frame(6, -12.25);
  const CropGeometry g = panel.tool.currentCrop();
  const std::string text = describeCrop(g);
  EXPECT_EQ(text.rfind("ratio=9:16,angle=-12.25,", 0), 0u) << text;
  std::string error;
  const auto back = parseCrop(text, {4000, 3000}, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->angleProperty, g.angleProperty);
  EXPECT_EQ(back->angleScaleProperty, g.angleScaleProperty);
  EXPECT_EQ(back->drawAtPointProperty.x, g.drawAtPointProperty.x);
  EXPECT_EQ(back->drawAtPointProperty.y, g.drawAtPointProperty.y);
  EXPECT_EQ(back->rectSizeProperty, g.rectSizeProperty);
  EXPECT_EQ(cropTransform(*back), cropTransform(g));

  // A ratio and an angle alone are framed as a fresh panel the photo's size frames them.
  const auto framed = parseCrop("ratio=1:1,angle=3", {4000, 3000}, &error);
  ASSERT_TRUE(framed) << error;
  Panel large({4000, 3000}, {4000, 3000});
  large.frame(3, 3);
  EXPECT_EQ(framed->rectSizeProperty, large.tool.currentCrop().rectSizeProperty);
  EXPECT_EQ(framed->rectSizeProperty, (img::Size{3000, 2999}));
  EXPECT_FALSE(parseCrop("angle=0", {4000, 3000}, &error)->wasImageCroppedOrRotated) << "nothing to crop";

  const std::pair<const char*, const char*> mistakes[] = {
      {"", "at least a ratio or an angle"},
      {"ratio=2:1", "ratio is one of"},
      {"angle=60", "between -45 and 45"},
      {"angle=a lot", "takes a number"},
      {"tilt=3", "knows ratio, angle"},
      {"angle=1,angle=2", "angle twice"},
      {"x=1,y=2", "together"},
      {"scale=1.1", "scale goes with"},
      {"x=0,y=0,width=10.5,height=10", "whole pixels"},
      {"x=0,y=0,width=4010,height=10", "reaches outside the photo (4000 x 3000 pixels)"},
      {"angle=30,x=0,y=0,width=4000,height=3000", "reaches outside"},
  };
  for (const auto& [given, message] : mistakes) {
    error.clear();
    EXPECT_FALSE(parseCrop(given, {4000, 3000}, &error)) << given;
    EXPECT_NE(error.find(message), std::string::npos) << given << ": " << error;
  }
}

TEST(CropGeometry, CutsPicturesAsStored) {
  const img::Bitmap photo = pattern(400, 300);
  const img::Context context;
  // A plain crop copies the photo's pixels: the crop's top row is the frame's second
  // (the stored height is a row short), its corner on whole pixels.
  Panel plain({400, 300});
  plain.frame(3, 0);
  const CropGeometry square = plain.tool.currentCrop();
  ASSERT_EQ(square.rectSizeProperty, (img::Size{300, 299}));
  const img::Bitmap cut = cropImage(square, photo, context);
  ASSERT_EQ(cut.width(), 300);
  ASSERT_EQ(cut.height(), 299);
  for (int y : {0, 150, 298})
    for (int x : {0, 77, 299})
      for (int c = 0; c < 4; ++c) EXPECT_EQ(cut.row(y)[4 * x + c], photo.row(y + 1)[4 * (x + 50) + c]) << x << "," << y;

  // A turned crop covers itself with the photo: no transparent corner.
  Panel turned({400, 300});
  turned.frame(-1, -30);
  const CropGeometry tilted = turned.tool.currentCrop();
  const img::Bitmap rotated = cropImage(tilted, photo, context);
  ASSERT_EQ(rotated.width(), int(tilted.rectSizeProperty.width));
  for (int y = 0; y < rotated.height(); y += 7)
    for (int x = 0; x < rotated.width(); x += 7) ASSERT_EQ(rotated.row(y)[4 * x + 3], 255) << x << "," << y;
  // The viewport copy is drawn straight from the photo at the fitted size.
  const img::Size fitted = ImageProcessingManager::aspectFit(tilted.rectSizeProperty, {150, 150});
  const img::Bitmap copy = croppedCopy(tilted, photo, fitted);
  const img::Size drawn = ImageProcessingManager::redrawSize(tilted.rectSizeProperty, fitted);
  EXPECT_EQ(copy.width(), int(drawn.width));
  EXPECT_EQ(copy.height(), int(drawn.height));
  EXPECT_NEAR(copy.width(), 150, 2) << "the single-precision fit and redraw may each cut a pixel";
}

TEST(CropGeometry, RawAndSidewaysPhotosAreCutInTheirUprightPixels) {
  if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
  struct Case {
    const char* file;
    img::Size upright;
    int ratio;
    double degrees;
  };
  for (const Case& c : {Case{"bug725582-testrotate.jpg", {428, 640}, 3, 12.5}, Case{"IMG_5952.CR2", {3504, 2336}, 5, 0}}) {
    const auto file = testing_support::testMedia(c.file);
    if (!file) GTEST_SKIP() << testing_support::missingTestMedia(c.file);
    PipelineStateManager state;
    PresetManager presets;
    EditorSession session(state, presets);
    EditorSource source;
    source.file = *file;
    ASSERT_TRUE(session.open(source, {})) << session.error();
    const img::Size large{double(state.unprocessedImageLarge.width()), double(state.unprocessedImageLarge.height())};
    ASSERT_EQ(large, c.upright) << c.file;
    auto panel = std::make_shared<Panel>(large);
    panel->frame(c.ratio, c.degrees);
    const CropGeometry g = panel->tool.currentCrop();
    session.setCropTool(std::make_shared<StoredCrop>(g));
    // The full-resolution render (a RAW photo through its full-scale development) is the
    // crop, and the viewport copy its fit.
    const img::Image full = HelperManager::processCoreImageFiltersInnerFunction(false, state, {}, false);
    EXPECT_EQ(full.extent(), (img::Rect{0, 0, g.rectSizeProperty.width, g.rectSizeProperty.height})) << c.file;
    refitViewportCopy(state);
    const double fit = std::max(state.unprocessedImage.width() / state.viewportSize.width,
                                state.unprocessedImage.height() / state.viewportSize.height);
    EXPECT_NEAR(fit, 1, 0.01) << c.file;
    EXPECT_NEAR(double(state.unprocessedImage.width()) / state.unprocessedImage.height(),
                g.rectSizeProperty.width / g.rectSizeProperty.height, 0.01)
        << c.file;
  }
}
