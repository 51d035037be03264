/*
 * Exercises the photo library on real files: importing, fetching, change blocks, edits, observers,
 * folder access, and the state left by a killed import or one without room. Most tests share a
 * fixture that opens a library in a temporary directory; they import generated files, alter the
 * library through change blocks and then fetch again, because the assets they hold are snapshots.
 * Several compare the originals folder with an earlier listing or with the index, to show that
 * files and entries agree. The last tests work through child processes, since a kill, a file size
 * limit or dropped privileges would otherwise strike the test runner itself.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/foundation/DurableFile.h"
#include "platform/image/io/ImageFile.h"
#include "platform/photos/Importer.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/platform/media/Clips.h"
#include "tests/platform/photos/Fixtures.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace photos;
using photos_test::writeDng;
using photos_test::writePicture;


namespace {

// A file that cannot be read counts as empty here instead of stopping the test.
std::string bytesOf(const fs::path& file) { return foundation::readFile(file).value_or(""); }

// Collects the paths of regular files at any depth. A set makes two listings comparable whatever
// order the directory iterator yields; folders are left out, so an empty one makes no difference.
std::set<std::string> filesUnder(const fs::path& dir) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.insert(e.path().string());
  return files;
}

// Members are built in this order: the root path needs the directory, and the library needs the
// root. They are destroyed in reverse, so the fixture lets go of the library before the directory
// goes.
struct LibraryTest : ::testing::Test {
  testing_support::TempDir dir;
  fs::path root = dir / "PhotoLibrary";
  std::shared_ptr<Library> library = Library::open(root);

  // Imports a single file that must be new to the library, and returns the identifier under which
  // later steps find its asset. A duplicate counts as a failure here, so callers vary colour or
  // date between their pictures.
  std::string importOne(const fs::path& file) {
    const auto report = importFiles(*library, {file});
    EXPECT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].status, ImportEntry::Status::Imported) << report.entries[0].reason;
    return report.entries[0].localIdentifier;
  }
};

// EXIF DateTimeOriginal carries no time zone, so the expected date is built as local time. The tm
// fields count years from 1900 and months from 0, so March 2021 becomes 121 and 2; tm_isdst of -1
// lets mktime work out whether daylight saving applies.
Date exifLocal(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s, t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

}  // namespace

TEST_F(LibraryTest, ImportsPhotosVideosAndRawTwinsWithTheirProperties) {
  ASSERT_TRUE(library);
  const fs::path in = dir / "camera";
  fs::create_directories(in / "nested");
  // Stored 64 x 48 with orientation 6, so the library should report the upright size, 48 x 64.
  writePicture(in / "IMG_0001.JPG", 64, 48, img::WriteFormat::JPEG, "2021:03:05 10:20:30", 200, 6);
  writePicture(in / "nested" / "scan.png", 30, 20, img::WriteFormat::PNG);
  // A RAW and its JPEG twin: the RAW here is a TIFF-structured file under a DNG name.
  writeDng(in / "DSC_7.dng", 1, std::nullopt);
  // A camera RAW stored on its side with a default crop: the library knows it by the
  // developed picture's size, upright and cropped.
  writeDng(in / "ROT_1.dng", 6, std::array<int, 4>{6, 2, 80, 54});
  // Shares the stem DSC_7 with the DNG above, and that is what makes the two files one asset.
  writePicture(in / "DSC_7.jpg", 80, 60, img::WriteFormat::JPEG, "2020:01:02 03:04:05");
  // The clip's path is relative to the temporary directory, which puts it inside the camera folder
  // that is imported below.
  ASSERT_FALSE(media_test::makeClip(dir, "camera/clip.mov", media_test::kVideoAndAudio, "-c:v libx264").empty());
  testing_support::writeText(in / "notes.jpg", "not a picture");
  testing_support::writeText(in / ".hidden.jpg", "skipped");
  const std::string originalBytes = bytesOf(in / "IMG_0001.JPG");

  // One argument is a folder, searched with its subfolders, and the other a path that does not
  // exist. Five assets result: two plain pictures, the DSC_7 pair, the lone RAW and the clip. The
  // unreadable picture and the nonexistent path fail, while the hidden file appears in neither
  // count.
  const auto report = importFiles(*library, {in, dir / "missing.heic"});
  EXPECT_EQ(report.count(ImportEntry::Status::Imported), 5u);
  ASSERT_EQ(report.count(ImportEntry::Status::Failed), 2u);
  for (const auto& e : report.entries) {
    if (e.status != ImportEntry::Status::Failed) continue;
    const auto name = e.files.at(0).filename();
    EXPECT_TRUE(name == "notes.jpg" || name == "missing.heic") << name;
    EXPECT_FALSE(e.reason.empty());
  }

  FetchOptions all;
  const auto assets = library->fetchAssets(all);
  ASSERT_EQ(assets.count(), 5u);
  std::map<std::string, Asset> byName;
  // Keyed by the first resource's name, so the RAW and JPEG pair is found under the JPEG's name.
  for (const Asset& a : assets) byName[library->resources(a).front().originalFilename] = a;

  const Asset& photo = byName.at("IMG_0001.JPG");
  EXPECT_EQ(photo.mediaType, MediaType::Image);
  EXPECT_EQ(photo.pixelWidth, 48);  // orientation 6: upright is portrait
  EXPECT_EQ(photo.pixelHeight, 64);
  EXPECT_EQ(photo.creationDate, exifLocal(2021, 3, 5, 10, 20, 30));
  EXPECT_EQ(library->resources(photo).front().uniformTypeIdentifier, "public.jpeg");

  const Asset& pair = byName.at("DSC_7.jpg");
  const auto resources = library->resources(pair);
  ASSERT_EQ(resources.size(), 2u);
  // The order of resources is part of the contract: the JPEG comes first and the RAW second.
  EXPECT_EQ(resources[0].uniformTypeIdentifier, "public.jpeg");
  EXPECT_EQ(resources[1].uniformTypeIdentifier, "com.adobe.raw-image");
  EXPECT_EQ(resources[1].originalFilename, "DSC_7.dng");

  const Asset& rotated = byName.at("ROT_1.dng");
  EXPECT_EQ(library->resources(rotated).front().uniformTypeIdentifier, "com.adobe.raw-image");
  // The crop of 80 x 54 is turned upright to 54 x 80; the full sensor size of 96 x 64 must not
  // show through.
  EXPECT_EQ(rotated.pixelWidth, 54);
  EXPECT_EQ(rotated.pixelHeight, 80);

  const Asset& video = byName.at("clip.mov");
  EXPECT_EQ(video.mediaType, MediaType::Video);
  EXPECT_EQ(library->resources(video).front().uniformTypeIdentifier, "com.apple.quicktime-movie");
  EXPECT_NEAR(video.duration, 1.0, 0.05);
  EXPECT_EQ(video.pixelWidth, 320);
  EXPECT_EQ(library->resources(byName.at("scan.png")).front().uniformTypeIdentifier, "public.png");

  // The original is a read-only copy; the user's file is untouched.
  const auto file = library->fileFor(photo, Version::Original);
  ASSERT_TRUE(file);
  EXPECT_EQ(bytesOf(file->file), originalBytes);
  EXPECT_EQ(bytesOf(in / "IMG_0001.JPG"), originalBytes);
  struct stat st {};
  ASSERT_EQ(::stat(file->file.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode. What remains is read access for the owner and
  // nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0400u);

  // Importing again finds every file already there, under the same assets.
  const auto again = importFiles(*library, {in});
  // Duplicates are counted per asset, so the RAW and JPEG pair adds one, not two.
  EXPECT_EQ(again.count(ImportEntry::Status::Duplicate), 5u);
  EXPECT_EQ(library->fetchAssets().count(), 5u);
  for (const auto& e : again.entries) {
    if (e.status == ImportEntry::Status::Duplicate) {
      // A duplicate entry must name an asset that really exists, so that a caller can go on to use
      // it.
      EXPECT_TRUE(library->asset(e.localIdentifier)) << e.localIdentifier;
    }
  }
}

TEST_F(LibraryTest, FetchesFollowCollectionsPredicatesOptionsAndOrder) {
  // The dates run a, c, b while the imports run a, b, c, so a result in date order cannot come
  // from import order by accident. Different red values and dates keep the files from being
  // duplicates.
  const fs::path a = writePicture(dir / "a.jpg", 8, 8, img::WriteFormat::JPEG, "2022:06:01 12:00:00", 1);
  const fs::path b = writePicture(dir / "b.jpg", 8, 8, img::WriteFormat::JPEG, "2022:06:03 12:00:00", 2);
  const fs::path c = writePicture(dir / "c.jpg", 8, 8, img::WriteFormat::JPEG, "2022:06:02 12:00:00", 3);
  const fs::path v = media_test::makeClip(dir, "v.mp4", media_test::kVideoAndAudio, "-c:v libx264");
  const std::string ia = importOne(a), ib = importOne(b), ic = importOne(c), iv = importOne(v);
  // From here b is the only favourite and c the only hidden asset; the counts below rest on this.
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) {
    r.setFavorite(ib, true);
    r.setHidden(ic, true);
  }));

  const auto ids = [](const FetchResult<Asset>& result) {
    std::vector<std::string> out;
    for (const Asset& x : result) out.push_back(x.localIdentifier);
    return out;
  };
  // Dereferences the first match without a check, so a smart album of the given subtype has to
  // exist in the library.
  const auto smart = [&](int subtype) {
    return *library->fetchAssetCollections(CollectionType::SmartAlbum, subtype).firstObject();
  };
  // Hidden assets are left out unless asked for; the library is in creation-date order.
  EXPECT_EQ(ids(library->fetchAssetsInCollection(smart(SmartAlbumUserLibrary))).size(), 3u);
  EXPECT_EQ(ids(library->fetchAssetsInCollection(smart(SmartAlbumFavorites))), std::vector<std::string>{ib});
  EXPECT_EQ(ids(library->fetchAssetsInCollection(smart(SmartAlbumVideos))), std::vector<std::string>{iv});

  FetchOptions window;
  // The window runs from 1 June 00:00 to 2 June 23:00: a and c, both taken at noon, fall inside,
  // and b on 3 June falls outside. The video type is allowed too, but the clip's date keeps it
  // out.
  window.predicate = AssetPredicate{{MediaType::Image, MediaType::Video},
                                    exifLocal(2022, 6, 1, 0, 0, 0), exifLocal(2022, 6, 2, 23, 0, 0), false};
  window.sortDescriptors = {{"creationDate", false}};
  window.includeHiddenAssets = true;
  window.includeAssetSourceTypes = SourceTypeUserLibrary | SourceTypeCloudShared | SourceTypeSynced;
  // Newest first puts c before a; c is there only because hidden assets were asked for.
  EXPECT_EQ(ids(library->fetchAssets(window)), (std::vector<std::string>{ic, ia}));
  // Imported files belong to the user library, so leaving that source out of the mask empties the
  // result.
  window.includeAssetSourceTypes = SourceTypeCloudShared;
  EXPECT_TRUE(library->fetchAssets(window).empty());

  // Identifiers come back in the order asked; unknown ones are left out.
  EXPECT_EQ(ids(library->fetchAssetsWithLocalIdentifiers({ib, "nonsense", ia})), (std::vector<std::string>{ib, ia}));
  // A hostile sort key is ignored, never part of the statement.
  FetchOptions hostile;
  hostile.sortDescriptors = {{"creationDate; DROP TABLE assets", true}};
  // The same three visible assets as before show that the table is intact and that the odd key did
  // not make the fetch fail.
  EXPECT_EQ(library->fetchAssets(hostile).count(), 3u);
}

TEST_F(LibraryTest, AlbumsShareTitlesKeepTheirOrderAndChangeInOneBlock) {
  const std::string p1 = importOne(writePicture(dir / "1.jpg", 8, 8, img::WriteFormat::JPEG, {}, 10));
  const std::string p2 = importOne(writePicture(dir / "2.jpg", 8, 8, img::WriteFormat::JPEG, {}, 20));
  std::string first, second, created;
  // createAlbum returns an identifier that can be used at once, within the same block and before
  // anything is committed. The strings are captured by reference, which works because
  // performChangesAndWait returns only when the block has run.
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) {
    first = r.createAlbum("Orvane");
    // Added in the reverse of import order, so the check on the members below can tell album order
    // from import order.
    r.addAssets(first, {p2, p1});
  }));
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) {
    second = r.createAlbum("Orvane");
    // The asset is created and put into an album in one block, so its identifier too must be valid
    // before the commit.
    created = r.createAssetFromImage(writePicture(dir / "3.jpg", 8, 8, img::WriteFormat::JPEG, {}, 30), "3.jpg");
    r.addAssets(second, {created});
  }));
  FetchOptions byTitle;
  byTitle.titleEquals = "Orvane";
  const auto albums = library->fetchAssetCollections(CollectionType::Album, AlbumRegular, byTitle);
  // Titles are not unique: the second album neither replaces the first nor merges with it.
  // Identifiers tell them apart, and the older one is listed first.
  ASSERT_EQ(albums.count(), 2u);
  EXPECT_NE(albums[0].localIdentifier, albums[1].localIdentifier);
  EXPECT_EQ(albums[0].localIdentifier, first);

  const auto members = library->fetchAssetsInCollection(albums[0]);
  ASSERT_EQ(members.count(), 2u);
  EXPECT_EQ(members[0].localIdentifier, p2);
  EXPECT_EQ(library->fetchAssetsInCollection(albums[1])[0].localIdentifier, created);
  EXPECT_EQ(library->resources(*library->asset(created)).front().originalFilename, "3.jpg");

  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { r.removeAssets(first, {p2}); }));
  // The collection value was fetched before the removal, yet fetching its members shows the
  // present state.
  EXPECT_EQ(library->fetchAssetsInCollection(albums[0]).count(), 1u);
}

TEST_F(LibraryTest, AFailedChangeLeavesTheLibraryAsItWas) {
  const std::string p1 = importOne(writePicture(dir / "1.jpg", 8, 8));
  // Listed after the first import and before the failing change, so any file left behind by that
  // change shows up as a difference.
  const auto before = filesUnder(root / "originals");
  std::string error;
  // The block first makes two valid requests and then names an album that does not exist. The
  // whole block must fail with it: no new asset, no favourite and no copied file may remain.
  const bool ok = library->performChangesAndWait(
      [&](ChangeRequest& r) {
        r.createAssetFromImage(writePicture(dir / "new.jpg", 8, 8, img::WriteFormat::JPEG, {}, 99));
        r.setFavorite(p1, true);
        r.addAssets("00000000-0000-4000-8000-00000000dead/L0/040", {p1});
      },
      &error);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("no album"), std::string::npos) << error;
  EXPECT_EQ(library->fetchAssets().count(), 1u);
  // Fetched anew, so this reads the stored state and not an older copy.
  EXPECT_FALSE(library->asset(p1)->favorite);
  EXPECT_EQ(filesUnder(root / "originals"), before);

  // Wrong kinds and unreadable files are refused with the file's name.
  testing_support::writeText(dir / "broken.jpg", "\xFF\xD8\xFF garbage");
  EXPECT_FALSE(library->performChangesAndWait([&](ChangeRequest& r) { r.createAssetFromVideo(dir / "1.jpg"); }, &error));
  EXPECT_NE(error.find("not a video"), std::string::npos) << error;
  EXPECT_FALSE(library->performChangesAndWait([&](ChangeRequest& r) { r.createAssetFromImage(dir / "broken.jpg"); },
                                              &error));
  EXPECT_NE(error.find("broken.jpg"), std::string::npos) << error;
  EXPECT_EQ(filesUnder(root / "originals"), before);
}

TEST_F(LibraryTest, ContentEditingKeepsTheOriginalAndStoresTheAdjustmentData) {
  const std::string id = importOne(writePicture(dir / "photo.jpg", 40, 30, img::WriteFormat::JPEG, {}, 200));
  const Asset asset = *library->asset(id);
  const auto input = library->contentEditingInput(asset);
  ASSERT_TRUE(input);
  // An asset that was never edited has no adjustment data to hand to an editor.
  EXPECT_FALSE(input->adjustmentData);
  EXPECT_TRUE(fs::exists(input->fullSizeImageURL));

  // An output is made from an input, which fixes where its rendering goes. The rendering must be
  // written to that place before the change is requested.
  ContentEditingOutput output(*input);
  output.adjustmentData = AdjustmentData{"Orvane", "1.0", {1, 2, 3}};
  writePicture(output.renderedContentURL(), 40, 30, img::WriteFormat::JPEG, {}, 10);
  // Held by a shared pointer that the handler captures by value, so the promise outlives this
  // scope even if set_value is still returning on the other thread when get() wakes this one.
  const auto completed = std::make_shared<std::promise<std::pair<bool, std::thread::id>>>();
  library->performChanges([&](ChangeRequest& r) { r.setContentEditingOutput(id, output); },
                          [completed](bool ok, const std::string&) {
                            completed->set_value({ok, std::this_thread::get_id()});
                          });
  // The change runs asynchronously; this waits for its completion handler, which must arrive on a
  // thread other than the caller's.
  const auto [ok, thread] = completed->get_future().get();
  EXPECT_TRUE(ok);
  EXPECT_NE(thread, std::this_thread::get_id());

  const Asset edited = *library->asset(id);
  EXPECT_TRUE(edited.hasAdjustments);
  // One committed edit raises the revision by exactly one.
  EXPECT_EQ(edited.revision, asset.revision + 1);
  EXPECT_EQ(library->adjustmentData(edited), (AdjustmentData{"Orvane", "1.0", {1, 2, 3}}));
  EXPECT_NE(bytesOf(library->fileFor(edited, Version::Current)->file),
            bytesOf(library->fileFor(edited, Version::Original)->file));
  // The original stays equal, byte for byte, to the file that was imported, however the current
  // version looks.
  EXPECT_EQ(bytesOf(library->fileFor(edited, Version::Original)->file), bytesOf(dir / "photo.jpg"));
  EXPECT_EQ(library->contentEditingInput(edited)->adjustmentData->formatIdentifier, "Orvane");

  // A second edit replaces the first rendering, which leaves the disk.
  const fs::path firstRendering = library->fileFor(edited, Version::Current)->file;
  ContentEditingOutput again(*library->contentEditingInput(edited));
  writePicture(again.renderedContentURL(), 40, 30, img::WriteFormat::JPEG, {}, 90);
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { r.setContentEditingOutput(id, again); }));
  EXPECT_FALSE(fs::exists(firstRendering));

  // Only the library's own outputs are taken in: a file elsewhere is never moved.
  const fs::path outside = writePicture(dir / "elsewhere.jpg", 4, 4);
  // Copies a genuine input but points its staging directory at the test's own folder, so the
  // rendering's path lies outside the place the library hands out.
  ContentEditingInput forgedInput = *input;
  forgedInput.stagingDirectory = dir.path();
  const ContentEditingOutput forged(forgedInput);
  // The file is really put there, so that the refusal is due to its location and not to a
  // rendering that does not exist.
  fs::copy_file(outside, forged.renderedContentURL());
  EXPECT_FALSE(library->performChangesAndWait([&](ChangeRequest& r) { r.setContentEditingOutput(id, forged); }));
  EXPECT_TRUE(fs::exists(forged.renderedContentURL()));
}

TEST_F(LibraryTest, ObserversGetTheDetailsOfTheirFetchResultsOnAnotherThread) {
  const std::string p1 = importOne(writePicture(dir / "1.jpg", 8, 8, img::WriteFormat::JPEG, "2020:01:01 00:00:00", 1));
  // Keeps its own fetch results and asks every change how it affects them. The mutex guards the
  // recorded details, which the library's thread writes and the test reads.
  struct Observer : ChangeObserver {
    std::shared_ptr<Library> library;
    FetchResult<Asset> assets;
    FetchResult<AssetCollection> albums;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ChangeDetails<Asset>> assetDetails;
    std::vector<ChangeDetails<AssetCollection>> albumDetails;
    std::thread::id thread;
    void photoLibraryDidChange(const ChangeInstance& change) override {
      std::lock_guard lock(mutex);
      thread = std::this_thread::get_id();
      // An empty answer means the change did not touch that fetch result. Otherwise the result is
      // replaced by the one after the change, so that the next details are reckoned from the
      // newest state and indexes stay right.
      if (auto d = change.changeDetails(assets)) assetDetails.push_back(*d), assets = d->fetchResultAfterChanges;
      if (auto d = change.changeDetails(albums)) albumDetails.push_back(*d), albums = d->fetchResultAfterChanges;
      changed.notify_all();
    }
    // Waits until asset and album details together reach n, for ten seconds at most. Running out
    // of time is not reported here; the size checks at the end of the test then fail.
    void waitFor(std::size_t n) {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return assetDetails.size() + albumDetails.size() >= n; });
    }
  };
  auto observer = std::make_shared<Observer>();
  // Both starting results are set before registration, because from then on the callback may use
  // them on another thread.
  observer->assets = library->fetchAssets();
  observer->albums = library->fetchAssetCollections(CollectionType::Album, AlbumRegular);
  library->registerChangeObserver(observer);

  std::string p0, album;
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) {
    p0 = r.createAssetFromImage(writePicture(dir / "0.jpg", 8, 8, img::WriteFormat::JPEG, "2019:01:01 00:00:00", 2));
  }));
  // Waiting after each change keeps the notifications apart, so each recorded detail belongs to
  // one known change.
  observer->waitFor(1);
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { r.setFavorite(p1, true); }));
  observer->waitFor(2);
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { album = r.createAlbum("Trips"); }));
  observer->waitFor(3);
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { r.addAssets(album, {p1}); }));
  observer->waitFor(4);

  // Taken for the checks because the vectors are shared with the notifying thread.
  std::lock_guard lock(observer->mutex);
  EXPECT_NE(observer->thread, std::this_thread::get_id());
  // The two are the inserted photo and the favourite. Adding p1 to the album counts as a change of
  // the album, not of the asset.
  ASSERT_EQ(observer->assetDetails.size(), 2u);
  EXPECT_EQ(observer->assetDetails[0].insertedIndexes, std::vector<std::size_t>{0});  // the older photo comes first
  EXPECT_EQ(observer->assetDetails[0].insertedObjects[0].localIdentifier, p0);
  // p1 was at index 0 and moved to 1 when the photo from 2019 was inserted before it.
  EXPECT_EQ(observer->assetDetails[1].changedIndexes, std::vector<std::size_t>{1});
  EXPECT_TRUE(observer->assetDetails[1].changedObjects[0].favorite);
  ASSERT_EQ(observer->albumDetails.size(), 2u);
  EXPECT_EQ(observer->albumDetails[0].insertedIndexes, std::vector<std::size_t>{0});
  EXPECT_EQ(observer->albumDetails[1].changedIndexes, std::vector<std::size_t>{0});  // its members changed
  EXPECT_EQ(observer->assets.count(), 2u);
  library->unregisterChangeObserver(observer.get());
}

TEST_F(LibraryTest, ChangesCommittedElsewhereReachObserversWhenLooked) {
  struct Counter : ChangeObserver {
    // Atomic because the callback raises it on another thread while the test polls it.
    std::atomic<int> calls{0};
    void photoLibraryDidChange(const ChangeInstance&) override { ++calls; }
  };
  auto counter = std::make_shared<Counter>();
  library->registerChangeObserver(counter);
  EXPECT_FALSE(library->checkForOutsideChanges()) << "nothing happened yet";

  // Another connection to the same library (another part of the program, or a process).
  const auto other = Library::open(root);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->performChangesAndWait([&](ChangeRequest& r) { r.createAlbum("Elsewhere"); }));
  // True means that a commit by the other connection was found. The same call takes note of it,
  // which is why the next one returns false.
  EXPECT_TRUE(library->checkForOutsideChanges());
  EXPECT_FALSE(library->checkForOutsideChanges()) << "told once";

  // This object's own change is told at once, and not again as an outside one.
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { r.createAlbum("Here"); }));
  EXPECT_FALSE(library->checkForOutsideChanges());
  // Notifications arrive asynchronously, so this polls for up to 5 seconds (500 times 10 ms) and
  // stops as soon as both have come.
  for (int i = 0; i < 500 && counter->calls < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // One call for the outside change and one for the library's own.
  EXPECT_EQ(counter->calls, 2);
  library->unregisterChangeObserver(counter.get());
}

TEST(LibraryAuthorisation, FollowsTheFolderAccess) {
  testing_support::TempDir dir;
  // Neither the folder nor its parent exists yet; a place where the library can be created counts
  // as authorized.
  EXPECT_EQ(Library::authorizationStatus(dir / "new" / "PhotoLibrary"), AuthorizationStatus::Authorized);
  testing_support::writeText(dir / "file", "a file where the folder should be");
  EXPECT_EQ(Library::authorizationStatus(dir / "file"), AuthorizationStatus::Denied);

  // A folder the user may not enter. Root enters every folder, so the check runs in a child
  // process as an unprivileged user (nobody's id) when the tests run as root, as CI does;
  // the way to the folder stays open to that user.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directories(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::none);
  // Distinct bits let the child report several misses in a single exit status: 2 and 4 together
  // come back as 6, and 0 means that everything held. The sum of 15 fits the eight bits an exit
  // status carries.
  enum Miss { kRequestNotDenied = 1, kOpened = 2, kNoReason = 4, kStillPrivileged = 8 };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The order is needed: groups are dropped first and the user last, because after setuid the
    // process no longer has the right to change its groups.
    if (::geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(kStillPrivileged);
    int misses = 0;
    std::promise<AuthorizationStatus> answer;
    // The second argument names the folder to ask about; the answer comes through the callback and
    // is awaited on the next line.
    Library::requestAuthorization([&](AuthorizationStatus s) { answer.set_value(s); }, dir / "locked");
    if (answer.get_future().get() != AuthorizationStatus::Denied) misses |= kRequestNotDenied;
    std::string error;
    // Opening must fail and also fill in the reason, which is checked separately below.
    if (Library::open(dir / "locked", &error)) misses |= kOpened;
    if (error.find("not accessible") == std::string::npos) misses |= kNoReason;
    _exit(misses);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status can be read as bits only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  const int misses = WEXITSTATUS(status);
  EXPECT_FALSE(misses & kStillPrivileged) << "could not become an unprivileged user";
  EXPECT_FALSE(misses & kRequestNotDenied) << "the request for a locked folder was not denied";
  EXPECT_FALSE(misses & kOpened) << "a locked folder opened as a library";
  EXPECT_FALSE(misses & kNoReason) << "no reason given for a locked folder";
  // Gives the owner access again, so the folder can be entered and cleared away with the temporary
  // directory.
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

// A process killed in the middle of importing leaves every index entry with its files
// and no file without its entry, once the library has been opened again.
TEST(LibraryCrash, AKilledImportLeavesNoHalfEntriesAndNoOrphans) {
  testing_support::TempDir dir;
  const fs::path root = dir / "PhotoLibrary";
  std::vector<std::string> sources;
  // The red values run from 0 to 200 in steps of 40, which fits a byte and makes the six pictures
  // differ.
  for (int i = 0; i < 6; ++i)
    sources.push_back(writePicture(dir / ("p" + std::to_string(i) + ".jpg"), 300, 200, img::WriteFormat::JPEG, {},
                                   std::uint8_t(40 * i)).string());
  // All rounds use the same library, so each one also starts from whatever the previous kill and
  // reopening left.
  for (int round = 0; round < 5; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<char*> argv{const_cast<char*>(PHOTOS_IMPORT_CHILD), const_cast<char*>(root.c_str()),
                              const_cast<char*>("loop")};
      for (auto& s : sources) argv.push_back(s.data());
      // execv needs a null pointer at the end of the list. The other pointers refer to strings
      // that the child has as its own copy after fork.
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails; the parent then sees a normal exit and stops at the check
      // for a signal.
      _exit(127);
    }
    // The delay grows from 150 to 538 ms over the five rounds, so the kill lands at different
    // points of the import.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 97 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;

    // Reopening comes before the checks because it is the point at which the remains of an
    // interrupted import must have been put right.
    auto library = Library::open(root);
    ASSERT_TRUE(library);
    FetchOptions everything;
    // Hidden assets own files too; without them their files would look like orphans.
    everything.includeHiddenAssets = true;
    std::set<std::string> indexed;
    for (const Asset& a : library->fetchAssets(everything)) {
      const auto file = library->fileFor(a, Version::Original);
      ASSERT_TRUE(file);
      ASSERT_TRUE(fs::exists(file->file)) << "an index entry without its file";
      // Decoding the picture goes further than finding the file: a copy cut off by the kill could
      // exist and still be incomplete.
      EXPECT_TRUE(img::readImage(file->file)) << "a copy that is not whole";
      indexed.insert(file->file.string());
    }
    // The loop showed that each entry has its file; equality of the sets adds the other direction,
    // that no file lies there without an entry.
    EXPECT_EQ(filesUnder(root / "originals"), indexed) << "files that no entry names";
  }
}

TEST(LibraryFullDisk, AnImportWithoutRoomFailsCleanly) {
  testing_support::TempDir dir;
  const fs::path root = dir / "PhotoLibrary";
  ASSERT_TRUE(Library::open(root));  // the index exists before the limit applies
  const fs::path small = writePicture(dir / "small.jpg", 8, 8);
  const fs::path big = writePicture(dir / "big.jpg", 64, 64);
  // Adds 2 MiB, which takes the file over the child's limit of 1 MiB (1 << 20) while the picture
  // at its start stays readable. The small picture remains well below the limit.
  std::ofstream(big, std::ios::app) << std::string(2 << 20, '\0');  // data after the picture, as cameras add
  const std::string command = std::string(PHOTOS_IMPORT_CHILD) + " " + root.string() + " once " +
                              std::to_string(1 << 20) + " " + small.string() + " " + big.string();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // The child returns 0 even when an entry failed, so this shows that it went through the whole
  // import and was not ended by the limit.
  ASSERT_EQ(pclose(pipe), 0) << output;
  // The child prints the status number, a space and the reason; an imported file has status 0 and
  // an empty reason, hence the space before the line end.
  EXPECT_NE(output.find("0 \n"), std::string::npos) << output;  // the small one is in
  EXPECT_NE(output.find("cannot copy big.jpg into the library: "), std::string::npos) << output;

  auto library = Library::open(root);
  const auto assets = library->fetchAssets();
  ASSERT_EQ(assets.count(), 1u);
  // Only the small picture's copy may be there: the part of the big file written before the limit
  // was reached must have been removed.
  EXPECT_EQ(filesUnder(root / "originals"), std::set<std::string>{library->fileFor(assets[0], Version::Original)->file.string()});
}
