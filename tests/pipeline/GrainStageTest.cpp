#include <gtest/gtest.h>

#include <cmath>

#include "pipeline/EditorLinks.h"
#include "pipeline/GrainMetalFilter.h"
#include "pipeline/GrainStage.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TempDir.h"

using namespace orvane;
using namespace orvane::HelperManager;

namespace {

img::Image grey(double width, double height, float level = 0.5f) {
  return img::Image::constantColor(level, level, level, 1).cropped({0, 0, width, height});
}

QELToolContainer grainTools(float strength, float size) {
  QELTool grain;
  grain.toolName = "GRAIN";
  grain.minValue = 0, grain.maxValue = 1, grain.defaultValue = 0, grain.currentValue = strength;
  grain.minValue2 = 0.5f, grain.maxValue2 = 1.5f, grain.defaultValue2 = 1, grain.currentValue2 = size;
  return QELToolContainer{{grain}};
}

std::vector<float> luminance(const img::Bitmap& b) {
  std::vector<float> out(std::size_t(b.width()) * std::size_t(b.height()));
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) out[std::size_t(y * b.width() + x)] = b.row(y)[4 * x] / 255.0f;
  return out;
}

// Mean structural similarity over 8 x 8 windows.
double ssim(const std::vector<float>& a, const std::vector<float>& b, int width, int height) {
  const double c1 = 0.0001, c2 = 0.0009;
  double total = 0;
  int windows = 0;
  for (int y = 0; y + 8 <= height; y += 8)
    for (int x = 0; x + 8 <= width; x += 8) {
      double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) ma += a[std::size_t((y + j) * width + x + i)], mb += b[std::size_t((y + j) * width + x + i)];
      ma /= 64, mb /= 64;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
          const double da = a[std::size_t((y + j) * width + x + i)] - ma, db = b[std::size_t((y + j) * width + x + i)] - mb;
          va += da * da, vb += db * db, cov += da * db;
        }
      va /= 63, vb /= 63, cov /= 63;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  return total / windows;
}

std::vector<float> boxDown(const std::vector<float>& v, int width, int height, int factor) {
  std::vector<float> out(std::size_t(width / factor) * std::size_t(height / factor));
  for (int y = 0; y < height / factor; ++y)
    for (int x = 0; x < width / factor; ++x) {
      float s = 0;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) s += v[std::size_t((y * factor + j) * width + x * factor + i)];
      out[std::size_t(y * (width / factor) + x)] = s / float(factor * factor);
    }
  return out;
}

struct GrainStageTest : testing_support::IsolatedHome {
  PipelineStateManager state;
  void SetUp() override {
    IsolatedHome::SetUp();
    state.resetForSession();
    state.makeContext(false);
  }
  std::filesystem::path textureFile() { return foundation::temporaryDirectory() / "grainTextureHiRes.png"; }
};

}  // namespace

TEST(GrainFilter, TextureExtentKeepsTexelsTiedToTheFullSizePicture) {
  GrainMetalFilter filter;
  EXPECT_FALSE(filter.outputImage()) << "no picture, no texture";
  filter.setValue("inputImage", grey(4000, 3000));
  EXPECT_EQ(filter.outputImage().extent(), (img::Rect{0, 0, 1000, 750}));
  filter.setValue("scaleFactor", 0.5);
  filter.setValue("viewportScaleFactor", 3.0);
  EXPECT_EQ(filter.outputImage().extent(), (img::Rect{0, 0, 6000, 4500}));

  EXPECT_FALSE(CustomFiltersVendorGrainMetal::filterWithName("GrainMetal"));
  CustomFiltersVendorGrainMetal::registerFilters();
  const auto made = img::Filter::make("GrainMetalFilter");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->attributes().categories, std::vector<std::string>{"Custom Filters"});
  EXPECT_EQ(std::get<double>(made->value("randomNumber")), 120);
  EXPECT_EQ(made->attributes().parameterDisplayNames.at("isMonoTexture"),
            "Flag indicating if the texture should be mono or colour");
}

TEST_F(GrainStageTest, DefaultStrengthLeavesThePictureAndTheCacheAlone) {
  const img::Image picture = grey(400, 300);
  const img::Image out = ApplyGrainToCIImage(picture, false, grainTools(0, 1), state, 1);
  EXPECT_EQ(out.node(), picture.node());
  EXPECT_EQ(state.grainTextureScaleCached, -1);
  EXPECT_FALSE(std::filesystem::exists(textureFile()));
}

TEST_F(GrainStageTest, ThePhotoTextureIsKeptUntilSizeCropOrFilmKindChanges) {
  const img::Image picture = grey(400, 300);
  const auto render = [&](float strength, float size) {
    const img::Image out = ApplyGrainToCIImage(picture, false, grainTools(strength, size), state, 1);
    return state.grainTexturePreparedCached.node();
  };
  const auto first = render(0.5f, 1);
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::filesystem::exists(textureFile()));
  EXPECT_EQ(state.grainTextureScaleCached, 1);
  const int seed = state.randomNumber;
  EXPECT_EQ(render(0.8f, 1), first) << "a new strength reuses the texture";
  EXPECT_EQ(state.randomNumber, seed);

  EXPECT_NE(render(0.8f, 1.2f), first) << "a new size makes a new texture";
  const auto second = state.grainTexturePreparedCached.node();
  for (bool PipelineStateManager::*flag : {&PipelineStateManager::didCropHappenForGrain,
                                           &PipelineStateManager::wasCropCancelledForGrain,
                                           &PipelineStateManager::wasLookupTapped}) {
    state.*flag = true;
    EXPECT_NE(render(0.8f, 1.2f), second);
    EXPECT_FALSE(state.*flag);
  }

  // A texture file that cannot be read gives no grain, and is tried again next time.
  state.grainTexturePreparedCached = {};
  std::filesystem::remove(textureFile());
  const img::Image out = ApplyGrainToCIImage(picture, false, grainTools(0.8f, 1.2f), state, 1);
  EXPECT_EQ(out.node(), picture.node());
}

TEST_F(GrainStageTest, BlendsOverlayThenDarken) {
  // The seed is new on every run: 300 x 225 texels keep the sampling spread of the mean
  // near 0.001, well inside the bounds below (100 x 75 texels let it reach 0.007).
  const int width = 1200, height = 900;
  const auto meanAndSd = [&](const img::Image& image) {
    const auto bitmap = state.context->render(image, {0, 0, double(width), double(height)});
    double sum = 0, sumSquares = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double v = bitmap->row(y)[4 * x] / 255.0;
        sum += v, sumSquares += v * v;
      }
    const double count = double(width) * height, mean = sum / count;
    return std::pair{mean, std::sqrt(sumSquares / count - mean * mean)};
  };
  const auto statistics = [&](float level) {
    return meanAndSd(ApplyGrainToCIImage(grey(width, height, level), false, grainTools(1, 1), state, 1));
  };
  // On mid-grey the overlay is the texture itself and darkening it with itself changes
  // nothing: neutral on average, with visible grain.
  const auto [midMean, midSd] = statistics(0.5f);
  EXPECT_NEAR(midMean, 0.5, 0.005);
  EXPECT_NEAR(midSd, 0.12, 0.02);
  // On a light grey b the overlay gives 1 - 2(1 - b)(1 - t); darkening with the texture
  // at a third of the strength pulls it a third of the way towards t: 0.7 -> about 0.633.
  EXPECT_NEAR(statistics(0.7f).first, (0.4 + 0.6 * 0.5) * 2 / 3 + 0.5 / 3, 0.01);
  // The overlay step alone keeps every grey on average; only the darken step moves it.
  for (const float level : {0.1f, 0.3f, 0.9f}) {
    ApplyGrainToCIImage(grey(width, height, level), false, grainTools(1, 1), state, 1);
    EXPECT_NEAR(meanAndSd(state.overlayBlendCoreImageGrain->outputImage()).first, level, 0.005) << level;
  }
}

namespace {

// The grain of a render on mid-grey: its contrast (standard deviation of one channel) and
// its coarseness, the horizontal distance in pixels at which neighbours are related by
// only a half (the correlation falls from 1 at no distance towards 0).
struct GrainLook {
  double contrast, halfCorrelationDistance;
};

GrainLook grainLook(const img::Bitmap& b) {
  const int width = b.width(), height = b.height();
  double sum = 0, sumSquares = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double v = b.row(y)[4 * x];
      sum += v, sumSquares += v * v;
    }
  const double count = double(width) * height, mean = sum / count, variance = sumSquares / count - mean * mean;
  const auto correlationAt = [&](int distance) {
    double c = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x + distance < width; ++x) c += (b.row(y)[4 * x] - mean) * (b.row(y)[4 * (x + distance)] - mean);
    return c / (double(width - distance) * height) / variance;
  };
  double previous = 1;
  for (int distance = 1; distance < 64; ++distance) {
    const double r = correlationAt(distance);
    if (r <= 0.5) return {std::sqrt(variance) / 255, distance - (r > previous ? 0 : (0.5 - r) / (previous - r))};
    previous = r;
  }
  return {std::sqrt(variance) / 255, 64};
}

}  // namespace

// Strength scales the grain's contrast and leaves its coarseness; size scales the
// coarseness (one texel covers 4 x size pixels) and leaves the contrast. The cases keep
// the two apart, so that sliders read the wrong way round show.
TEST_F(GrainStageTest, StrengthSetsTheContrastAndSizeTheCoarseness) {
  struct Case {
    float strength, size;
  };
  const Case cases[] = {{0.3f, 1.5f}, {0.9f, 0.5f}, {0.6f, 1.0f}, {1.0f, 1.5f}};
  const int width = 1200, height = 900;
  for (const Case& c : cases) {
    state.resetForSession();
    state.makeContext(false);
    const img::Image out = ApplyGrainToCIImage(grey(width, height), false, grainTools(c.strength, c.size), state, 1);
    const GrainLook look = grainLook(*state.context->render(out, {0, 0, double(width), double(height)}));
    // About 0.115 of contrast per unit of strength, and neighbours half related at 0.81 of
    // a texel's width, for every case within a few per cent.
    EXPECT_NEAR(look.contrast / c.strength, 0.115, 0.012) << c.strength << " x " << c.size;
    EXPECT_NEAR(look.halfCorrelationDistance / (4 * c.size), 0.81, 0.08) << c.strength << " x " << c.size;
  }
}

// A black-and-white film gets neutral grain, on photos and on video frames; a colour
// film's grain differs between the channels.
TEST_F(GrainStageTest, BlackAndWhiteFilmsGetNeutralGrain) {
  struct Strip : FilmStripLink {
    QELFilmCategoryContainer films;
    std::string lookupName() const override { return "lookup.png"; }
    const QELFilmCategoryContainer& qelFilmCategoryContainer() const override { return films; }
  };
  const auto strip = std::make_shared<Strip>();
  const auto category = [](std::int32_t number, const std::string& film) {
    QELFilmPack pack;
    pack.qelFilms.push_back(QELFilm{film, "", film, "", false, false});
    return QELFilmCategory{number, {pack}};
  };
  strip->films.qelFilmCategories = {category(0, "colour.png"), category(3, "grey.png")};
  const auto colourSpread = [&](std::int32_t filmCategory, const std::string& film, bool video) {
    state.resetForSession();
    state.makeContext(false);
    state.filmsScrollView = strip;
    state.isVideo = video;
    state.currentlySelectedFilmCategory = filmCategory;
    UpdateGrainTextureMonoFlag(film, state);
    const img::Image out = ApplyGrainToCIImage(grey(400, 300), false, grainTools(0.8f, 0.7f), state, 1);
    const auto b = state.context->render(out, {0, 0, 400, 300});
    int worst = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const std::uint8_t* p = b->row(y) + 4 * x;
        worst = std::max({worst, std::abs(p[0] - p[1]), std::abs(p[1] - p[2])});
      }
    return worst;
  };
  for (const bool video : {false, true}) {
    EXPECT_EQ(colourSpread(3, "grey.png", video), 0) << (video ? "video" : "photo");
    EXPECT_GT(colourSpread(0, "colour.png", video), 10) << (video ? "video" : "photo");
  }
}

TEST_F(GrainStageTest, VideoFramesGetNewSeedsAndAnUnsoftenedBackground) {
  state.isVideo = true;
  const img::Image frame = grey(320, 240);
  std::set<int> seeds;
  for (int i = 0; i < 3; ++i) {
    ApplyGrainToCIImage(frame, false, grainTools(0.5f, 1), state, 1);
    seeds.insert(state.randomNumber);
    EXPECT_EQ(std::get<img::Image>(state.overlayBlendCoreImageGrain->value("inputBackgroundImage")).node(), frame.node());
  }
  EXPECT_GT(seeds.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(textureFile())) << "nothing cached for video";
}

TEST_F(GrainStageTest, APreviewShowsTheSameGrainAsTheFullResolutionRender) {
  // The same seed at full size (k = 1) and in a viewport a quarter as wide (k = 4): one
  // texel covers 4 full-size pixels in both, so the full render scaled down is the
  // preview's grain. A Lanczos enlargement followed by a box reduction softens the texels
  // a little, which is why the bar is 0.8 and not 1; unrelated grain scores about 0.
  state.randomNumber = 57;
  const auto textureAt = [&](double width, double height, float k) {
    const img::Image t = GetGrainMetalTexture(1, k, grey(width, height), state, true);
    const auto bitmap = state.context->render(t, {0, 0, width, height});
    return luminance(*bitmap);
  };
  const auto full = boxDown(textureAt(2000, 1500, 1), 2000, 1500, 4);
  const auto preview = textureAt(500, 375, 4);
  const double same = ssim(full, preview, 500, 375);
  EXPECT_GT(same, 0.8);
  state.randomNumber = 58;
  EXPECT_LT(ssim(full, textureAt(500, 375, 4), 500, 375), 0.2);
  RecordProperty("ssim", std::to_string(same));
}

TEST(GrainBackground, RadiusFollowsStrengthAndSize) {
  EXPECT_EQ(grainBackgroundRadius(0, 0, 1, 1.5, 0.5, 1.5, 1), 0.0f);
  EXPECT_FLOAT_EQ(grainBackgroundRadius(1, 0, 1, 1.5, 0.5, 1.5, 1), 3.0f);
  EXPECT_FLOAT_EQ(grainBackgroundRadius(1, 0, 1, 1.5, 0.5, 1.5, 4), 0.75f);
  EXPECT_FLOAT_EQ(grainBackgroundRadius(0.25, 0, 1, 1, 0.5, 1.5, 1), float(3 * 0.5 * std::sqrt(0.5)));
}

TEST(GrainMonoFlag, FollowsTheBlackAndWhiteCategoryChanges) {
  PipelineStateManager state;
  struct Step {
    std::int64_t selected;
    int previous;
    bool tappedBefore, tappedAfter;
  };
  const Step steps[] = {{3, 0, false, true}, {0, 3, false, true}, {1, 0, true, false}, {2, 2, true, true}, {-1, 3, false, true}};
  for (const Step& s : steps) {
    state.currentlySelectedFilmCategory = s.selected;
    state.previousCategoryId = s.previous;
    state.wasLookupTapped = s.tappedBefore;
    UpdateGrainTextureMonoFlag("lookup.png", state);
    EXPECT_EQ(state.wasLookupTapped, s.tappedAfter) << s.selected << " after " << s.previous;
    EXPECT_EQ(state.previousCategoryId, s.selected);
  }
}

TEST(GrainScale, NegativeScaleMeansFineGrain) {
  PipelineStateManager state;
  EXPECT_FALSE(DoesGrainHaveNegativeScale(state));
  state.qelToolContainer = grainTools(0.3f, 0.5f);
  EXPECT_TRUE(DoesGrainHaveNegativeScale(state));
  state.qelToolContainer = grainTools(0.3f, 1.0f);
  EXPECT_FALSE(DoesGrainHaveNegativeScale(state));
}
