/*
 * Drives the image manager end to end: the fixture tests import a generated file into a fresh
 * library in a temporary directory, ask a manager for data, a movie or a picture, and check what
 * the callback delivers. Where the options are left at their defaults the test waits on a promise;
 * where `synchronous` is set it reads a captured variable straight after the call. Caching is
 * observed from outside, by counting the files in the library's thumbnails folder before and after
 * an edit. The size arithmetic is tested apart, without a library.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/photos/ImageManager.h"
#include "platform/photos/Importer.h"
#include "tests/platform/media/Clips.h"
#include "tests/platform/photos/Fixtures.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace photos;
using photos_test::writeDng;
using photos_test::writePicture;

namespace {

// The member order matters: the directory must exist before the library opens inside it, and the
// fixture lets go of the library before the directory is destroyed.
struct ImageManagerTest : ::testing::Test {
  testing_support::TempDir dir;
  std::shared_ptr<Library> library = Library::open(dir / "PhotoLibrary");

  // The status is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value; on a mismatch the importer's reason is printed.
  Asset import(const fs::path& file) {
    const auto report = importFiles(*library, {file});
    EXPECT_EQ(report.entries.at(0).status, ImportEntry::Status::Imported) << report.entries.at(0).reason;
    return *library->asset(report.entries.at(0).localIdentifier);
  }
  // Counts direct entries only. The iterator throws when the folder does not exist, so a result of
  // 0 also means that the folder is still there.
  std::size_t thumbnails() {
    return std::size_t(std::distance(fs::directory_iterator(library->root() / "thumbnails"), fs::directory_iterator()));
  }
};

// Assumes four bytes per pixel with red first. For a 13 x 20 picture it reads row 10, byte 24.
int redAtCentre(const img::Bitmap& b) { return b.row(b.height() / 2)[4 * (b.width() / 2)]; }

}  // namespace

// Fit follows the smaller of the two ratios and fill the larger. For 4000 x 3000 into 200 x 200
// these are 0.05 and 0.0667, giving 200 x 150 and, rounded, 267 x 200.
TEST(ScaledSize, FitsOrFillsWithoutEnlarging) {
  struct Case {
    int w, h, tw, th;
    ContentMode mode;
    std::pair<int, int> expected;
  };
  const Case cases[] = {
      {4000, 3000, 200, 200, ContentMode::AspectFit, {200, 150}},
      {4000, 3000, 200, 200, ContentMode::AspectFill, {267, 200}},
      {3000, 4000, 300, 100, ContentMode::AspectFit, {75, 100}},
      {100, 50, 400, 400, ContentMode::AspectFill, {100, 50}},  // never larger than the picture
      {1, 1000, 10, 10, ContentMode::AspectFit, {1, 10}},       // at least one pixel
      {640, 480, 0, 0, ContentMode::AspectFit, {640, 480}},     // no target: full size
  };
  for (const Case& c : cases) EXPECT_EQ(scaledSize(c.w, c.h, c.tw, c.th, c.mode), c.expected) << c.w << "x" << c.h;
}

TEST_F(ImageManagerTest, DataOfEitherVersionWithItsTypeIdentifier) {
  const Asset asset = import(writePicture(dir / "p.png", 20, 10, img::WriteFormat::PNG));
  ImageManager manager(library);
  ImageRequestOptions options;
  options.synchronous = true;
  options.version = Version::Original;
  std::optional<ImageData> data;
  manager.requestImageData(asset, options, [&](std::optional<ImageData> d) { data = std::move(d); });
  ASSERT_TRUE(data);  // synchronous: answered before the call returns
  EXPECT_EQ(data->uniformTypeIdentifier, "public.png");
  // Equal sizes show that the original version is handed out as the stored file, not as a
  // re-encoded picture.
  EXPECT_EQ(data->data.size(), fs::file_size(dir / "p.png"));

  std::promise<std::shared_ptr<media::Asset>> movie;
  manager.requestAVAsset(asset, {}, [&](std::shared_ptr<media::Asset> m) { movie.set_value(m); });
  EXPECT_FALSE(movie.get_future().get()) << "a photo has no movie";
}

TEST_F(ImageManagerTest, ThumbnailsComeUprightFromTheCacheUntilAnEdit) {
  // Stored 60 x 40 on its side (orientation 6): upright it is 40 x 60.
  const Asset asset = import(writePicture(dir / "p.jpg", 60, 40, img::WriteFormat::JPEG, {}, 220, 6));
  CachingImageManager manager(library);
  ImageRequestOptions options;
  std::promise<std::optional<img::Bitmap>> first;
  manager.requestImage(asset, 20, 20, ContentMode::AspectFit, options,
                       [&](std::optional<img::Bitmap> b) { first.set_value(std::move(b)); });
  // Blocks until the callback has run, whichever thread it runs on.
  const auto fit = first.get_future().get();
  ASSERT_TRUE(fit);
  // Upright 40 x 60 into 20 x 20 has ratios 0.5 and 0.333; fit takes 0.333, so the width 13.33
  // rounds to 13.
  EXPECT_EQ(fit->width(), 13);
  EXPECT_EQ(fit->height(), 20);
  // JPEG coding and scaling shift the colour slightly, hence the tolerance of 6.
  EXPECT_NEAR(redAtCentre(*fit), 220, 6);
  EXPECT_EQ(thumbnails(), 1u);

  options.synchronous = true;
  std::optional<img::Bitmap> fill;
  manager.requestImage(asset, 20, 20, ContentMode::AspectFill, options, [&](auto b) { fill = std::move(b); });
  ASSERT_TRUE(fill);
  // Fill takes the ratio 0.5 instead, so the height of 30 goes beyond the target and is not cut
  // off.
  EXPECT_EQ(fill->width(), 20);
  EXPECT_EQ(fill->height(), 30);

  // An edit gives the asset a new revision: new thumbnails, the old ones gone.
  ContentEditingOutput output(*library->contentEditingInput(asset));
  // The rendering is written already upright, without an orientation, and with red 30 so that it
  // cannot be mistaken for the original's 220.
  writePicture(output.renderedContentURL(), 40, 60, img::WriteFormat::JPEG, {}, 30);
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { r.setContentEditingOutput(asset.localIdentifier, output); }));
  // Checked before the next request, which may write a thumbnail again.
  EXPECT_EQ(thumbnails(), 0u);
  // The asset held so far is a value from before the edit, so it is fetched again to get the new
  // revision.
  const Asset edited = *library->asset(asset.localIdentifier);
  std::optional<img::Bitmap> after;
  manager.requestImage(edited, 20, 20, ContentMode::AspectFit, options, [&](auto b) { after = std::move(b); });
  ASSERT_TRUE(after);
  EXPECT_NEAR(redAtCentre(*after), 30, 6);
  std::optional<img::Bitmap> original;
  options.version = Version::Original;
  manager.requestImage(edited, 20, 20, ContentMode::AspectFit, options, [&](auto b) { original = std::move(b); });
  ASSERT_TRUE(original);
  EXPECT_NEAR(redAtCentre(*original), 220, 6);
}

TEST_F(ImageManagerTest, VideosGiveTheirMovieAndAFirstFrameThumbnail) {
  const Asset asset =
      import(media_test::makeClip(dir, "v.mov", "-f lavfi -i color=c=red:size=64x48:rate=30:duration=1", "-c:v libx264 -pix_fmt yuv420p"));
  CachingImageManager manager(library);
  std::promise<std::shared_ptr<media::Asset>> movie;
  manager.requestAVAsset(asset, {}, [&](std::shared_ptr<media::Asset> m) { movie.set_value(m); });
  const auto m = movie.get_future().get();
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->duration().seconds(), 1.0, 0.05);

  ImageRequestOptions options;
  options.synchronous = true;
  std::optional<img::Bitmap> frame;
  manager.requestImage(asset, 32, 32, ContentMode::AspectFit, options, [&](auto b) { frame = std::move(b); });
  ASSERT_TRUE(frame);
  // 64 x 48 into 32 x 32 is limited by the width: the ratio 0.5 gives 32 x 24.
  EXPECT_EQ(frame->width(), 32);
  EXPECT_EQ(frame->height(), 24);
  EXPECT_GT(redAtCentre(*frame), 200);
}

// A camera RAW file alone (no JPEG twin) previews as its developed picture, upright and
// cropped as the editor shows it; the TIFF reader would take the sensor data for a
// picture.
TEST_F(ImageManagerTest, ARawFileAlonePreviewsAsItsDevelopment) {
  const Asset asset = import(writeDng(dir / "RAW_1.dng", 6, std::array<int, 4>{6, 2, 80, 54}));
  CachingImageManager manager(library);
  ImageRequestOptions options;
  options.synchronous = true;
  std::optional<img::Bitmap> picture;
  manager.requestImage(asset, 200, 200, ContentMode::AspectFit, options, [&](auto b) { picture = std::move(b); });
  ASSERT_TRUE(picture);
  // The 96 x 64 sensor picture is cropped to 80 x 54 and turned on its side, giving 54 x 80. The
  // 200 x 200 target is larger, so nothing is scaled.
  EXPECT_EQ(picture->width(), 54);
  EXPECT_EQ(picture->height(), 80);
  const std::uint8_t* centre = picture->row(40) + 4 * 27;
  EXPECT_GT(centre[1], 60) << "a mid grey, developed";
  // The samples are all equal and the colour matrix is the identity, so the three channels must
  // come out nearly alike; row 40, column 27 is the middle of the picture.
  EXPECT_NEAR(centre[0], centre[1], 6);
  EXPECT_NEAR(centre[2], centre[1], 6);
}
