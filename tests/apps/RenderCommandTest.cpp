// orvane-cli render as a person uses it: real files in and out, and clear errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/platform/image/io/Fixtures.h"
#include "tests/support/TempDir.h"

namespace {

using CliRun = testing_support::CommandResult;

// `environment` ("NAME=value ...") goes before the program on the command line.
CliRun cli(const std::string& arguments, const std::string& environment = {}) {
  // The shell parses this line, so single quotes in the arguments keep a film name with a space
  // together, and an environment prefix must bring its own trailing space or it would run into the
  // program's path. Errors are folded into the output, so one string serves both the message
  // checks and the failure texts.
  return testing_support::runCommand(environment + std::string(ORVANE_CLI) + " " + arguments + " 2>&1");
}

// A picture whose colours tell where each pixel came from: red is the stored column (0 to 239) and
// green the stored row (0 to 159), both small enough for a byte. A turn or a crop can then be
// checked by reading single pixels.
std::filesystem::path photo(const testing_support::TempDir& dir) {
  img::Bitmap b = img::Bitmap::make(240, 160, img::PixelFormat::RGBA8);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 128, p[3] = 255;
    }
  img::Properties properties = img::Properties::object();
  properties["{Exif}"]["DateTimeOriginal"] = "2021:12:25 10:00:00";
  properties["Orientation"] = 6;  // stored on its side: upright it is 160 x 240
  const auto file = dir / "photo.jpg";
  img::writeImage(b, file, img::WriteFormat::JPEG, properties);
  return file;
}

}  // namespace

TEST(RenderCommand, RendersUprightWithTheLookAndKeepsTheProperties) {
  // Two renders of one photo: the plain one proves the turn and then serves as the baseline that
  // the look is measured against.
  testing_support::TempDir dir;
  const auto in = photo(dir);
  const auto plain = dir / "plain.png", look = dir / "look.png";
  const CliRun plainRun = cli("render " + in.string() + " " + plain.string());
  ASSERT_EQ(plainRun.status, 0) << plainRun.output;
  const CliRun lookRun = cli("render " + in.string() + " " + look.string() +
                             " --film 'Kiteday 100' --set GRAIN=40 --set GRAIN:2=-20 --set FADE=30 --set SHARPEN=-10");
  ASSERT_EQ(lookRun.status, 0) << lookRun.output;
  const auto upright = img::readImage(plain), withLook = img::readImage(look);
  ASSERT_TRUE(upright && withLook);

  // Turned a quarter clockwise: the stored columns (red) run down the upright picture and
  // the stored rows (green) run from right to left.
  const img::Bitmap& b = upright->bitmap;
  ASSERT_EQ(b.width(), 160);
  ASSERT_EQ(b.height(), 240);
  // Reads one channel of the plain render as an int, so that the differences taken below can go
  // negative before their absolute value.
  const auto at = [&](int x, int y, int c) { return int(b.row(y)[4 * x + c]); };
  // Upright pixel (X, Y) comes from stored column Y and row 159 - X. The top left corner is
  // therefore stored (0, 159), with red 0 and green 159, the bottom left has red 239 and the top
  // right has green 0. The margin of 6 levels absorbs the JPEG loss of the source.
  EXPECT_NEAR(at(0, 0, 0), 0, 6);
  EXPECT_NEAR(at(0, 0, 1), 159, 6);
  EXPECT_NEAR(at(0, 239, 0), 239, 6);
  EXPECT_NEAR(at(159, 0, 1), 0, 6);

  // The look moves the colours well beyond what the plain render's rounding could.
  ASSERT_EQ(withLook->bitmap.width(), 160);
  ASSERT_EQ(withLook->bitmap.height(), 240);
  double moved = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 160; ++x)
      for (int c = 0; c < 3; ++c) moved += std::abs(int(withLook->bitmap.row(y)[4 * x + c]) - at(x, y, c));
  // The mean absolute change over 160 x 240 x 3 = 115200 colour values has to exceed 8 levels;
  // alpha is left out because it would only dilute the mean.
  EXPECT_GT(moved / (160 * 240 * 3), 8) << "the film and tools left the picture as it was";

  // The source's properties travel with it, with the orientation now upright.
  for (const auto& file : {plain, look}) {
    const auto properties = img::imageProperties(file);
    ASSERT_TRUE(properties) << file;
    // The fallback 0 is no valid orientation, so a file that lost the tag fails here instead of
    // passing as upright.
    EXPECT_EQ(properties->value("Orientation", 0), 1) << file;
    // The group is looked up only when present; a file without it yields an empty date and an
    // ordinary failed comparison that names the file.
    const std::string taken = properties->contains("{Exif}") ? properties->at("{Exif}").value("DateTimeOriginal", "") : "";
    EXPECT_EQ(taken, "2021:12:25 10:00:00") << file;
  }
}

TEST(RenderCommand, ExplainsWhatIsWrong) {
  testing_support::TempDir dir;
  const auto in = photo(dir);
  const std::string out = (dir / "out.jpg").string();
  // Well-formed JSON that is no preset, so the refusal has to come from its content and not from
  // the parser.
  testing_support::writeText(dir / "look.json", "{\"not\": \"a preset\"}");
  // Only the opening bytes of a JPEG: it starts like a picture and has none behind it.
  testing_support::writeText(dir / "broken.jpg", "\xFF\xD8\xFF nothing");
  // Fails only once the render has begun on it: nothing may be written all the same.
  const io_fixtures::Bytes late = io_fixtures::jpegBrokenAfterItsHeader(96, 64);
  // Built from the iterator range so that zero bytes inside the JPEG data are kept; a C string
  // would end at the first one.
  testing_support::writeText(dir / "late.jpg", std::string(late.begin(), late.end()));
  struct Case {
    std::string arguments, message;
  };
  // The late failure is tried with a JPEG and with a PNG target, which gives the two existence
  // checks after the loop a case each where rendering had already begun.
  const Case cases[] = {
      {in.string() + " " + out + " --set SPARKLE=10", "no tool named \"SPARKLE\""},
      {in.string() + " " + out + " --set GRAIN=400", "GRAIN takes positions from 0 to 100"},
      {in.string() + " " + out + " --set GRAIN=lots", "is not a whole slider position"},
      {in.string() + " " + out + " --set CONTRAST:2=5", "CONTRAST has no second slider"},
      {in.string() + " " + out + " --film Velvia", "no film named \"Velvia\""},
      {in.string() + " " + out + " --look " + (dir / "look.json").string(), "look.json"},
      {(dir / "broken.jpg").string() + " " + out, "broken.jpg"},
      {(dir / "late.jpg").string() + " " + out, "late.jpg: JPEG: "},
      {(dir / "late.jpg").string() + " " + (dir / "out.png").string(), "late.jpg: JPEG: "},
      {in.string() + " " + (dir / "out.gif").string(), "write .jpg, .png or .tif files"},
  };
  for (const Case& c : cases) {
    const CliRun run = cli("render " + c.arguments);
    // Both halves matter: the status tells a script that the command failed, and the message has
    // to name the tool, value or file at fault.
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(out)) << "nothing written on errors";
  EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

// --crop: the crop of the upright photo as the crop tool stores it, framed from a ratio
// and an angle or given as the stored rectangle; render and export take it alike.
TEST(RenderCommand, CropsAsTheCropToolStoresIt) {
  testing_support::TempDir dir;
  const auto in = photo(dir);  // 160 x 240 upright
  const auto plain = dir / "plain.png", square = dir / "square.png", turned = dir / "turned.png",
             given = dir / "given.png";
  // Every pair spells out std::string because the braced list needs one common element type; a
  // bare literal would make its pair a different type. The empty string is the uncropped baseline.
  for (const auto& [out, crop] : {std::pair{plain, std::string()}, std::pair{square, std::string("ratio=1:1")},
                                  std::pair{turned, std::string("angle=-10")},
                                  std::pair{given, std::string("ratio=1:1,angle=0,scale=1,x=0,y=40,width=160,height=159")}}) {
    // All four renders share one film and fade and use no grain, so the crop is the only
    // difference and pixels can be compared exactly.
    const CliRun run = cli("render " + in.string() + " " + out.string() + " --film 'Kiteday 100' --set FADE=30" +
                           (crop.empty() ? "" : " --crop " + crop));
    ASSERT_EQ(run.status, 0) << crop << "\n" << run.output;
  }
  const auto whole = img::readImage(plain), cut = img::readImage(square), tilted = img::readImage(turned),
             stored = img::readImage(given);
  ASSERT_TRUE(whole && cut && tilted && stored);
  // The middle square, a row short at its top (the stored height), pixel for pixel.
  ASSERT_EQ(cut->bitmap.width(), 160);
  // A centred 160 x 160 square leaves (240 - 160) / 2 = 40 rows above and below. With the height
  // stored as 159 the cut covers rows 41 to 199 of the whole picture, hence the offset of 41
  // below. The stored y=40 fits as a distance from the bottom edge: 240 - 40 - 159 = 41.
  ASSERT_EQ(cut->bitmap.height(), 159);
  for (int y = 0; y < 159; y += 11)
    for (int x = 0; x < 160; x += 13)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(cut->bitmap.row(y)[4 * x + c], whole->bitmap.row(y + 41)[4 * x + c]) << x << "," << y;
  // The same crop given as its stored values is the same picture.
  ASSERT_EQ(stored->bitmap.width(), 160);
  ASSERT_EQ(stored->bitmap.height(), 159);
  // One row from the middle stands for the picture: 160 pixels of 4 bytes, alpha included.
  EXPECT_EQ(std::memcmp(stored->bitmap.row(80), cut->bitmap.row(80), 160 * 4), 0);
  // Straightened in the photo's own proportions, with no corner left uncovered.
  ASSERT_EQ(tilted->bitmap.width(), 160);
  ASSERT_EQ(tilted->bitmap.height(), 239);
  // The four corners are what a turned picture uncovers first; full alpha there means the photo
  // still reaches them.
  for (int y : {0, 238})
    for (int x : {0, 159}) EXPECT_EQ(tilted->bitmap.row(y)[4 * x + 3], 255) << x << "," << y;

  // Settings and library both live in the temporary directory, so the run neither reads nor
  // changes the user's own. The trailing space separates the variable from the program.
  const std::string env = "XDG_CONFIG_HOME=" + (dir / "config").string() + " ";
  const std::string library = " --library " + (dir / "library").string();
  const CliRun saved = cli("export " + in.string() + library + " --crop ratio=16:9", env);
  ASSERT_EQ(saved.status, 0) << saved.output;
  // The first line that export prints is the new asset's identifier, which the library command
  // takes to look it up.
  const CliRun details = cli("library --asset " + saved.output.substr(0, saved.output.find('\n')) + library, env);
  // At 16:9 a width of 160 gives 160 * 9 / 16 = 90 rows, again stored one short as 89.
  EXPECT_NE(details.output.find("160 x 89"), std::string::npos) << details.output;

  const CliRun wrong = cli("render " + in.string() + " " + (dir / "x.png").string() + " --crop ratio=2:1");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.output.find("ratio is one of"), std::string::npos) << wrong.output;
}

// orvane-cli export: a file into a photo library as a new asset in the album "Orvane",
// then that asset updated in place; and what it refuses.
TEST(ExportCommand, SavesIntoTheLibraryAndUpdatesTheOriginal) {
  testing_support::TempDir dir;
  const auto in = photo(dir);
  const std::string library = " --library " + (dir / "library").string();
  const std::string env = "XDG_CONFIG_HOME=" + (dir / "config").string() + " ";
  // Binds the environment once, so that every command of this test works with the same
  // configuration directory.
  const auto runCli = [&](const std::string& arguments) { return cli(arguments, env); };
  const CliRun saved = runCli("export " + in.string() + library + " --film 'Kiteday 100' --set FADE=30");
  ASSERT_EQ(saved.status, 0) << saved.output;
  const std::string id = saved.output.substr(0, saved.output.find('\n'));
  EXPECT_NE(id.find("/L0/001"), std::string::npos) << saved.output;
  const CliRun album = runCli("library --album Orvane" + library);
  EXPECT_NE(album.output.find(id), std::string::npos) << album.output;
  EXPECT_NE(album.output.find("Orvane-IMG-"), std::string::npos) << album.output;

  const CliRun updated = runCli("export " + id + library + " --update --set VIGNETTE=50 --format 250");
  ASSERT_EQ(updated.status, 0) << updated.output;
  // The whole output is compared: the same identifier comes back, so no new asset was made, and
  // nothing else was printed, not even a warning.
  EXPECT_EQ(updated.output, id + "\n");

  struct Case {
    std::string arguments, message;
  };
  // In order: updating needs an asset and not a plain file, an unknown identifier is not a file
  // either, and 90 is not an accepted format.
  for (const Case& c : {Case{in.string() + library + " --update", "--update needs an asset of the library"},
                        Case{"NOPE/L0/001" + library, "neither an asset of the library nor a file"},
                        Case{in.string() + library + " --format 90", "--format is one of"}}) {
    const CliRun run = runCli("export " + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

// orvane-cli render-video and the export of a library video.
TEST(VideoCommands, RenderAMovieAndExportALibraryVideo) {
  testing_support::TempDir dir;
  const std::string clip = (dir / "clip.mp4").string();
  // Makes a one-second clip of 30 frames with a tone as its sound. The test needs ffmpeg with
  // libx264 on the path and stops here without it.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120:rate=30:duration=1 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100:duration=1 -c:v libx264 -pix_fmt yuv420p -c:a aac " +
                         clip)
                            .c_str()),
            0);
  const std::string env = "XDG_CONFIG_HOME=" + (dir / "config").string() + " TMPDIR=" + dir.path().string() + " ";
  const auto runCli = [&](const std::string& arguments) { return cli(arguments, env); };
  const std::string movie = (dir / "out.mov").string();
  const CliRun rendered = runCli("render-video " + clip + " " + movie + " --film 'Kiteday 100' --set GRAIN=30 --code 350 --cinematic");
  ASSERT_EQ(rendered.status, 0) << rendered.output;
  // Counts the packets of the video stream, one for each frame, so the thinning is read from the
  // written movie itself and not from what the command reports.
  EXPECT_EQ(testing_support::commandOutput("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                          "stream=nb_read_packets,codec_name -of csv=p=0 " + movie),
            "h264,24")
      << "30 frames thinned to 24";

  const CliRun refused = runCli("render-video " + clip + " " + movie + " --code 999");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("--code is one of"), std::string::npos) << refused.output;

  const std::string library = " --library " + (dir / "library").string();
  ASSERT_EQ(runCli("import " + clip + library).status, 0);
  const CliRun list = runCli("library --album Videos" + library);
  const auto at = list.output.find("/L0/001");
  ASSERT_NE(at, std::string::npos) << list.output;
  // The identifier is the 36 characters before the "/L0/001" match plus the 7 of the match itself.
  // With the match at position 40, it starts at 4 and runs for 43 characters.
  const std::string id = list.output.substr(at - 36, 36 + 7);
  const CliRun exported = runCli("export " + id + library + " --set FADE=20 --code 400");
  ASSERT_EQ(exported.status, 0) << exported.output;
  const std::string newId = exported.output.substr(0, exported.output.find('\n'));
  // Without --update the export has to create a second asset and leave the imported one under its
  // own identifier.
  EXPECT_NE(newId, id);
  EXPECT_NE(runCli("library --album Orvane" + library).output.find(newId), std::string::npos);

  // A movie file goes in as a new video too.
  const CliRun fromFile = runCli("export " + clip + library + " --set VIGNETTE=30");
  // This export skips the import step: the clip is named by its path, and the asset made from it
  // must still be listed as a video.
  ASSERT_EQ(fromFile.status, 0) << fromFile.output;
  const std::string fileId = fromFile.output.substr(0, fromFile.output.find('\n'));
  EXPECT_NE(runCli("library --asset " + fileId + library).output.find("video"), std::string::npos);
}
