// Saved looks (preset files) given to orvane-cli: brought into the units of the photo
// they are applied to, and their film named in the caption of what is saved.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "catalog/JsonRecord.h"
#include "catalog/LookCapture.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/raw/RawDecoder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

using CliRun = testing_support::CommandResult;

CliRun cli(const std::string& arguments, const std::string& environment = {}) {
  return testing_support::runCommand(environment + std::string(ORVANE_CLI) + " " + arguments + " 2>&1");
}

fs::path photo(const testing_support::TempDir& dir) {
  img::Bitmap b = img::Bitmap::make(240, 160, img::PixelFormat::RGBA8);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = std::uint8_t(40 + x * 3 / 4), p[1] = std::uint8_t(60 + y), p[2] = 120, p[3] = 255;
    }
  const auto file = dir / "photo.jpg";
  img::writeImage(b, file, img::WriteFormat::JPEG, img::Properties::object());
  return file;
}

QELToolContainer shippedTools() {
  std::optional<QELToolContainer> tools;
  deserialiseTools(tools, false, false);
  return tools.value_or(QELToolContainer{});
}

// Every tool at its neutral value, in RAW units or not; `warmth`, when given, as the
// pre-warmth (in the look's units).
QELPreset look(bool raw, std::optional<float> warmth = std::nullopt, const std::string& film = "lookup.png",
               const std::string& filmName = "None") {
  const QELToolContainer tools = shippedTools();
  QELPreset preset = ConstructLook(&tools, raw, {film, filmName}, "Dust&Scratches_1_2.png");
  if (warmth) {
    preset.prewarmth = *warmth;
    preset.isPreWarmthNonDefault = true;
  }
  return preset;
}

fs::path saved(const testing_support::TempDir& dir, const std::string& name, const QELPreset& preset) {
  const fs::path file = dir / (name + ".json");
  testing_support::writeText(file, json::encode(preset));
  return file;
}

// The mean of each colour channel of the preview render, in 8-bit levels.
std::array<double, 3> renderedMeans(const testing_support::TempDir& dir, const fs::path& input,
                                    const std::string& arguments) {
  const fs::path out = dir / "render.png";
  const CliRun run = cli("render " + input.string() + " " + out.string() + " --preview " + arguments);
  EXPECT_EQ(run.status, 0) << run.output;
  const auto decoded = img::readImage(out);
  if (!decoded) return {-1, -1, -1};
  const img::Bitmap& b = decoded->bitmap;
  std::array<double, 3> sum{};
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      for (int c = 0; c < 3; ++c) sum[c] += b.row(y)[4 * x + c];
  for (double& s : sum) s /= double(b.width()) * b.height();
  return sum;
}

void expectSameColours(const std::array<double, 3>& actual, const std::array<double, 3>& expected,
                       const std::string& what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 0.3) << what << ", channel " << "RGB"[c];
}

// The warmth a quarter of the way from neutral to the warm end of the slider.
float warmer(float neutral, float warmEnd) { return neutral + (warmEnd - neutral) / 4; }

}  // namespace

// A JPEG takes a RAW look in its own units: a neutral RAW look changes nothing, and a
// warm one warms it as the same look saved in ordinary units does.
TEST(SavedLook, IsBroughtIntoTheUnitsOfAnOrdinaryPhoto) {
  testing_support::TempDir dir;
  const fs::path in = photo(dir);
  const QELToolContainer tools = shippedTools();
  const QELTool* warmth = toolNamed(&tools, "PRE-WARMTH");
  ASSERT_TRUE(warmth);

  const auto plain = renderedMeans(dir, in, "");
  expectSameColours(renderedMeans(dir, in, "--look " + saved(dir, "neutral", look(false)).string()), plain,
                    "a neutral ordinary look");
  expectSameColours(renderedMeans(dir, in, "--look " + saved(dir, "neutral-raw", look(true)).string()), plain,
                    "a neutral RAW look");

  const auto warm = renderedMeans(
      dir, in, "--look " + saved(dir, "warm", look(false, warmer(warmth->defaultValue, warmth->maxValue))).string());
  EXPECT_GT(warm[0] - warm[2], plain[0] - plain[2] + 2) << "the warm look warms";
  const QELPreset warmRaw = look(true, warmer(warmth->rawDefaultValue, warmth->rawMaxValue));
  expectSameColours(renderedMeans(dir, in, "--look " + saved(dir, "warm-raw", warmRaw).string()), warm,
                    "a warm RAW look");
}

// A RAW photo takes an ordinary look relative to its own as-shot white balance: a neutral
// look leaves its colours as they are, and a warm one is as warm as the same look saved
// on this photo in RAW units.
TEST(SavedLook, IsBroughtIntoTheUnitsOfARawPhoto) {
  const auto raw = testing_support::testMedia("IMG_5952.CR2");
  if (!raw) GTEST_SKIP() << testing_support::missingTestMedia("IMG_5952.CR2");
  const fs::path cr2 = *raw;
  testing_support::TempDir dir;
  const QELToolContainer tools = shippedTools();
  const QELTool* warmth = toolNamed(&tools, "PRE-WARMTH");
  ASSERT_TRUE(warmth);
  const auto bytes = img::readFileBytes(cr2, nullptr);
  ASSERT_TRUE(bytes);
  const auto decoder = raw::RawDecoderFilter::make(*bytes);
  ASSERT_TRUE(decoder);
  const img::filters::TemperatureTint asShot = decoder->asShotNeutral();

  const auto plain = renderedMeans(dir, cr2, "");
  expectSameColours(renderedMeans(dir, cr2, "--look " + saved(dir, "neutral", look(false)).string()), plain,
                    "a neutral ordinary look");

  const auto warm = renderedMeans(
      dir, cr2, "--look " + saved(dir, "warm", look(false, warmer(warmth->defaultValue, warmth->maxValue))).string());
  EXPECT_GT(warm[0] - warm[2], plain[0] - plain[2] + 2) << "the warm look warms";
  QELPreset warmHere = look(true, warmer(float(asShot.temperature), warmth->rawMaxValue));
  warmHere.pretint = float(asShot.tint);
  expectSameColours(renderedMeans(dir, cr2, "--look " + saved(dir, "warm-raw", warmHere).string()), warm,
                    "the warm look saved on this photo");
}

// The caption names the film a look chose as it names one chosen with --film, and the
// no-film entry counts as no film.
TEST(SavedLook, ItsFilmIsNamedInTheCaption) {
  testing_support::TempDir dir;
  const fs::path in = photo(dir);
  const std::string kiteday =
      saved(dir, "kiteday", look(false, std::nullopt, "neg_kiteday100.png", "Kiteday 100")).string();
  const std::string env = "XDG_CONFIG_HOME=" + (dir / "config").string() + " TMPDIR=" + dir.path().string() + " ";
  const std::string library = " --library " + (dir / "library").string();
  const std::string plain = "Created with Orvane app";
  const std::string withFilm = "Created with Orvane app. Profile 'Kiteday 100'";

  struct Case {
    std::string arguments, caption;
  };
  const Case cases[] = {
      {"--look " + kiteday, withFilm},
      {"--film 'Kiteday 100'", withFilm},
      {"--film None", plain},
      {"--look " + kiteday + " --film None", plain},
      {"", plain},
  };
  for (const Case& c : cases) {
    const CliRun exported = cli("export " + in.string() + library + " " + c.arguments, env);
    ASSERT_EQ(exported.status, 0) << c.arguments << "\n" << exported.output;
    const std::string id = exported.output.substr(0, exported.output.find('\n'));
    const std::string details = cli("library --asset " + id + library, env).output;
    const auto at = details.find("current file:");
    ASSERT_NE(at, std::string::npos) << details;
    const std::string file = details.substr(at + 13, details.find('\n', at) - at - 13);
    EXPECT_EQ(testing_support::commandOutput("exiftool -s3 -Caption-Abstract " + file), c.caption) << c.arguments;
  }

  // A movie takes the same caption as its title.
  const std::string clip = (dir / "clip.mp4").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=10:duration=0.3 -c:v libx264 "
                         "-pix_fmt yuv420p " + clip)
                            .c_str()),
            0);
  for (const Case& c : {cases[0], cases[2]}) {
    const std::string movie = (dir / "look.mov").string();
    const CliRun rendered = cli("render-video " + clip + " " + movie + " " + c.arguments, env);
    ASSERT_EQ(rendered.status, 0) << rendered.output;
    EXPECT_EQ(testing_support::commandOutput("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " + movie),
              c.caption)
        << c.arguments;
  }
}
