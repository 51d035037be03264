// The picker's rules without widgets: grid geometry, cell texts, the album and asset
// lists over a real library with their change handling, the thumbnail work queue and
// the import summary.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "picker/AlbumList.h"
#include "picker/AssetCellText.h"
#include "picker/AssetList.h"
#include "picker/ImportSummary.h"
#include "picker/PickerGrids.h"
#include "picker/VisibleWork.h"
#include "platform/photos/Importer.h"
#include "tests/platform/photos/Fixtures.h"
#include "tests/support/TempDir.h"

using namespace orvane;
namespace fs = std::filesystem;

TEST(PickerGrids, CellSizesFollowTheShorterSideOfTheScreen) {
  struct Case {
    Resolution screen;
    int perRow;
    double assetSide, albumWidth, albumHeight;
  } cases[] = {
      {{390, 844}, 3, 116, 116, 166},   // phone, portrait
      {{844, 390}, 3, 116, 116, 166},   // the same phone in landscape: the same cells
      {{768, 1024}, 4, 179, 242, 292},  // tablet, portrait
      {{1024, 768}, 4, 179, 242, 292},  // tablet, landscape
      {{700, 900}, 3, 220, 220, 270},   // a narrow desktop window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
    const CollectionGrid assets(c.screen);
    EXPECT_EQ(assets.rowCountInPortrait, c.perRow);
    EXPECT_EQ(assets.cellSize.width, c.assetSide);
    EXPECT_EQ(assets.cellSize.height, c.assetSide);
    const AlbumsGrid albums(c.screen);
    EXPECT_EQ(albums.cellSize.width, c.albumWidth);
    EXPECT_EQ(albums.cellSize.height, c.albumHeight);
  }
}

TEST(PickerGrids, FlowPlacesCellsRowByRowAndFindsThemAgain) {
  const CollectionGrid grid({390, 844});
  const GridFlow phone = GridFlow::of(grid, 390);
  EXPECT_EQ(phone.columns(), 3);
  // A wider view fits more of the same cells on a row, as in landscape.
  const GridFlow wide = GridFlow::of(grid, 844);
  EXPECT_EQ(wide.columns(), 6);
  EXPECT_EQ(wide.origin(0).first, 10);
  EXPECT_NEAR(wide.origin(5).first + 116, 844 - 10, 1e-9);  // the last column ends at the right inset

  const std::size_t count = 10;
  EXPECT_EQ(phone.contentHeight(count), 10 + 4 * 116 + 3 * 10 + 70);
  EXPECT_EQ(phone.contentHeight(0), 80);
  for (std::size_t i = 0; i < count; ++i) {
    const auto [x, y] = phone.origin(i);
    EXPECT_EQ(phone.itemAt(x + 1, y + 1, count), i);
    EXPECT_EQ(phone.itemAt(x + 115, y + 115, count), i);
  }
  EXPECT_EQ(phone.itemAt(5, 50, count), count);                 // the left inset
  EXPECT_EQ(phone.itemAt(50, 10 + 116 + 5, count), count);      // between rows
  EXPECT_EQ(phone.itemAt(20, 10 + 3 * 126 + 5, count), 9u);     // the last row
  EXPECT_EQ(phone.itemAt(200, 10 + 3 * 126 + 5, count), count);  // past the last item

  // A band of the content shows the rows it touches, and only those.
  EXPECT_EQ(phone.itemsIn(0, 100, count), std::make_pair(std::size_t(0), std::size_t(3)));
  EXPECT_EQ(phone.itemsIn(130, 140, count), std::make_pair(std::size_t(3), std::size_t(6)));  // row 2 only
  EXPECT_EQ(phone.itemsIn(127, 270, count), std::make_pair(std::size_t(3), std::size_t(9)));
  EXPECT_EQ(phone.itemsIn(380, 2000, count), std::make_pair(std::size_t(9), count));
  EXPECT_EQ(phone.itemsIn(0, 100, 0), std::make_pair(std::size_t(0), std::size_t(0)));
}

TEST(AssetCellText, DurationsInMinutesAndTwoDigitSeconds) {
  const std::pair<double, const char*> cases[] = {
      {9, "0:09"}, {10, "0:10"}, {45, "0:45"}, {125, "2:05"}, {130, "2:10"}, {4500, "75:00"}, {59.6, "1:00"},
      {0.4, "0:00"}, {600, "10:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(durationText(seconds), text) << seconds;
}

TEST(AssetCellText, RawBadgeFromTheResourcesTypes) {
  using photos::AssetResource;
  using photos::ResourceType;
  EXPECT_TRUE(hasRawResource({{ResourceType::Photo, "public.jpeg", "a.jpg"},
                              {ResourceType::AlternatePhoto, "com.canon.cr2-raw-image", "a.cr2"}}));
  EXPECT_TRUE(hasRawResource({{ResourceType::Photo, "com.adobe.raw-image", "a.dng"}}));
  EXPECT_FALSE(hasRawResource({{ResourceType::Photo, "public.jpeg", "a.jpg"}}));
  EXPECT_FALSE(hasRawResource({}));
}

namespace {

class PickerLibraryTest : public testing_support::IsolatedHome {
 protected:
  void SetUp() override {
    IsolatedHome::SetUp();
    library = photos::Library::open(home / "PhotoLibrary");
    ASSERT_TRUE(library);
  }
  std::string addPhoto(const std::string& name, const std::string& taken, std::uint8_t red) {
    const fs::path file = photos_test::writePicture(home / name, 40, 30, img::WriteFormat::JPEG, taken, red);
    std::string id;
    EXPECT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) { id = r.createAssetFromImage(file); }));
    return id;
  }
  std::string addAlbum(const std::string& title) {
    std::string id;
    EXPECT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) { id = r.createAlbum(title); }));
    return id;
  }
  void change(const std::function<void(photos::ChangeRequest&)>& block) {
    ASSERT_TRUE(library->performChangesAndWait(block));
  }
  // The change instance the library would report for everything touched by `block`.
  photos::ChangeInstance changeOf(std::set<std::string> assets, std::set<std::string> albums = {}) {
    return photos::ChangeInstance(std::move(assets), std::move(albums));
  }
  std::vector<std::string> titles(const AlbumList& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.count(); ++i) out.push_back(list.album(i).localizedTitle);
    return out;
  }

  std::shared_ptr<photos::Library> library;
};

}  // namespace

TEST_F(PickerLibraryTest, AlbumsStartWithTheSmartAlbumsThenUserAlbumsByTitle) {
  addAlbum("Zoo");
  addAlbum("Alpha");
  addAlbum("Mid");
  AlbumList list(library);
  EXPECT_EQ(list.count(), 0u) << "no items before the first appearance";
  list.setReadyToFetchThumbnails(true);
  EXPECT_EQ(titles(list), (std::vector<std::string>{"Recents", "Favorites", "Videos", "Alpha", "Mid", "Zoo"}));
  EXPECT_EQ(list.album(0).subtype, photos::SmartAlbumUserLibrary);
  EXPECT_EQ(list.album(1).subtype, photos::SmartAlbumFavorites);
  EXPECT_EQ(list.album(2).subtype, photos::SmartAlbumVideos);
  EXPECT_THROW(list.album(6), std::out_of_range);
}

TEST_F(PickerLibraryTest, CoverIsTheAlbumsLastAsset) {
  const std::string older = addPhoto("a.jpg", "2020:01:01 10:00:00", 10);
  const std::string newer = addPhoto("b.jpg", "2021:01:01 10:00:00", 20);
  const std::string album = addAlbum("Trip");
  change([&](photos::ChangeRequest& r) { r.addAssets(album, {newer, older}); });
  AlbumList list(library);
  list.setReadyToFetchThumbnails(true);
  EXPECT_EQ(list.coverAsset(list.album(0))->localIdentifier, newer);  // the library by date
  EXPECT_EQ(list.coverAsset(list.album(3))->localIdentifier, older);  // the album in its own order
  EXPECT_FALSE(list.coverAsset(list.album(2)));                        // no videos: the placeholder
}

// Each change, and what the album grid must redraw and forget for it.
TEST_F(PickerLibraryTest, LibraryChangesReloadTheAlbumsTheyTouch) {
  const std::string first = addPhoto("a.jpg", "2020:01:01 10:00:00", 10);
  const std::string trip = addAlbum("Trip");
  AlbumList list(library);
  list.setReadyToFetchThumbnails(true);
  const auto key = [&](std::size_t item) { return AlbumList::coverKey(list.album(item)); };
  const auto dropped = [](const AlbumList::Update& u, std::size_t k) {
    return std::find(u.droppedCovers.begin(), u.droppedCovers.end(), k) != u.droppedCovers.end();
  };

  // A new photo: the user library is reloaded, its cover dropped; favourites and videos stay.
  const std::string second = addPhoto("b.jpg", "2021:01:01 10:00:00", 20);
  auto update = list.prepareChange(changeOf({second}));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->reloadItems, std::vector<std::size_t>{0});
  EXPECT_TRUE(dropped(*update, key(0)));
  EXPECT_FALSE(update->reloadAll);
  list.apply(*update);

  // A favourite: the favourites cell is reloaded and counted again.
  change([&](photos::ChangeRequest& r) { r.setFavorite(first, true); });
  update = list.prepareChange(changeOf({first}));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->reloadItems, std::vector<std::size_t>{1});
  list.apply(*update);
  EXPECT_EQ(list.favoritesCount(), 1u);

  // Taking the favourite away again changes the count, so the cell reloads too.
  change([&](photos::ChangeRequest& r) { r.setFavorite(first, false); });
  update = list.prepareChange(changeOf({first}));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->reloadItems, std::vector<std::size_t>{1});
  list.apply(*update);
  EXPECT_EQ(list.favoritesCount(), 0u);

  // A photo put into a user album: that album's cover goes, the section reloads.
  change([&](photos::ChangeRequest& r) { r.addAssets(trip, {second}); });
  update = list.prepareChange(changeOf({}, {trip}));
  ASSERT_TRUE(update);
  EXPECT_TRUE(update->reloadAll);
  EXPECT_TRUE(dropped(*update, key(3)));
  list.apply(*update);

  // A new album appears in title order.
  addAlbum("Alps");
  update = list.prepareChange(changeOf({}, {}));
  ASSERT_TRUE(update);
  list.apply(*update);
  EXPECT_EQ(titles(list), (std::vector<std::string>{"Recents", "Favorites", "Videos", "Alps", "Trip"}));

  // Nothing that concerns the list: nothing to do.
  EXPECT_FALSE(list.prepareChange(changeOf({}, {})));
}

TEST_F(PickerLibraryTest, AssetListKeepsTheAlbumsOrderAndFollowsChanges) {
  const std::string a = addPhoto("a.jpg", "2020:01:01 10:00:00", 10);
  const std::string b = addPhoto("b.jpg", "2019:01:01 10:00:00", 20);
  const std::string album = addAlbum("Trip");
  change([&](photos::ChangeRequest& r) { r.addAssets(album, {a}); });
  const auto collection = library->fetchAssetCollections(photos::CollectionType::Album, photos::AlbumRegular)[0];
  AssetList list(library, collection);
  ASSERT_EQ(list.count(), 1u);
  EXPECT_FALSE(list.initialScrollTarget()) << "one item: no scrolling";

  change([&](photos::ChangeRequest& r) { r.addAssets(album, {b}); });
  auto update = list.prepareChange(photos::ChangeInstance({}, {album}));
  ASSERT_TRUE(update);
  EXPECT_TRUE(update->incremental);
  EXPECT_EQ(update->inserted, std::vector<std::size_t>{1});
  list.apply(*update);
  EXPECT_EQ(list.asset(0).localIdentifier, a);  // the album's own order, not by date
  EXPECT_EQ(list.asset(1).localIdentifier, b);
  EXPECT_EQ(list.initialScrollTarget(), std::optional<std::size_t>(1)) << "more: the last item";
  EXPECT_EQ(list.indexOf(b), std::optional<std::size_t>(1));

  change([&](photos::ChangeRequest& r) { r.setFavorite(b, true); });
  update = list.prepareChange(photos::ChangeInstance({b}, {}));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->changed, std::vector<std::size_t>{1});
  list.apply(*update);
  EXPECT_TRUE(list.asset(1).favorite);

  change([&](photos::ChangeRequest& r) { r.removeAssets(album, {a}); });
  update = list.prepareChange(photos::ChangeInstance({}, {album}));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->removed, std::vector<std::size_t>{0});
}

TEST(VisibleWork, JobsNoLongerWantedNeverRun) {
  VisibleWork work(1);
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  std::vector<std::string> ran;
  const auto job = [&](const std::string& key) {
    return VisibleWork::Job{key, [&, key] {
      std::unique_lock lock(mutex);
      if (key == "blocker") released.wait(lock, [&] { return go; });
      ran.push_back(key);
    }};
  };
  work.want({job("blocker")});
  while (work.waiting() != 0) std::this_thread::yield();  // the one thread holds the blocker
  work.want({job("a"), job("b"), job("c")});
  work.want({job("d"), job("blocker"), job("d")});  // scrolled on: a, b, c go; a running key is not queued twice
  EXPECT_EQ(work.waiting(), 1u);
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  work.waitUntilIdle();
  EXPECT_EQ(ran, (std::vector<std::string>{"blocker", "d"}));
}

TEST(ImportSummary, NamesDuplicatesPairsAndUnreadableFiles) {
  using photos::ImportEntry;
  photos::ImportReport report;
  report.entries = {
      {{"/in/IMG_1.JPG", "/in/IMG_1.CR2"}, ImportEntry::Status::Imported, "id1", ""},
      {{"/in/a.jpg"}, ImportEntry::Status::Imported, "id2", ""},
      {{"/in/copy.jpg"}, ImportEntry::Status::Duplicate, "id2", ""},
      {{"/in/broken.jpg"}, ImportEntry::Status::Failed, "", "not a picture or movie it can read"},
  };
  const ImportSummary s = summarizeImport(report);
  EXPECT_EQ(s.imported, 2u);
  EXPECT_EQ(s.duplicates, 1u);
  EXPECT_EQ(s.failed, 1u);
  EXPECT_EQ(s.headline, "Imported 2 photos and videos. 1 was in the library already. 1 file could not be read.");
  EXPECT_EQ(s.failures, std::vector<std::string>{"broken.jpg: not a picture or movie it can read"});
  EXPECT_EQ(s.details(), "Could not be read:\n  broken.jpg: not a picture or movie it can read\n"
                         "Already in the library:\n  copy.jpg\n");
  EXPECT_EQ(summarizeImport({}).headline, "Imported 0 photos and videos.");
  EXPECT_EQ(importProgressText(3, 40), "Importing 3 of 40");
}
