// The photo picker driven through its real widgets on the offscreen platform, over a
// library the test builds from the real test media: phone photos, a Canon RAW file with
// its JPEG twin, and videos. Albums and their covers, the asset grid's order, badges and
// durations, the hand-over of a photo and a video to the editor and the way back, the
// keys, the busy clock, a change made while the grid shows, and an import by drop with
// a broken file and a duplicate.
#include <QApplication>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "catalog/UserDefaultsManager.h"
#include "picker/AssetCellText.h"
#include "platform/photos/Importer.h"
#include "ui/kit/PageStack.h"
#include "ui/picker/PickerCollectionViewController.h"
#include "ui/picker/PickerMasterViewController.h"
#include "ui/picker/PickerNavigationController.h"
#include "ui/picker/PickerPage.h"
#include "ui/picker/SpinnerClockView.h"
#include "ui/editor/EditorPage.h"
#include "ui/shell/MainWindow.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;

namespace {

// An upper limit, not a delay: the QTRY macros go on as soon as their condition holds.
constexpr int kThumbnailWaitMs = 30000;

// initTestCase looks for all of these before it copies anything, so one missing file stops the
// whole class and not just the test that uses it. The PNG and the HEIC serve only the drop test.
const char* const kMedia[] = {"IMG_20191224_234846.jpg", "IMG_5952.CR2", "bug725582-testrotate.jpg",
                              "bug725582-testrotate.png", "VID_20191220_170832.mp4", "motion.mov", "park.heic"};

// Serves the album grid and the asset grid alike. itemRect is used in viewport coordinates, so the
// event goes to the viewport and not to the grid itself, and the item has to be scrolled into view
// for the click to land on it.
void click(PickerGridView* grid, std::size_t item) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->itemRect(item).center());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. The library is built once in
// initTestCase and shared by all tests, while init gives each test a new window and services. A
// test that changes the library therefore has to undo it or come after the tests that count
// assets.
class PickerWidgetsTest : public QObject {
  Q_OBJECT

 private:
  // Declared first and so destroyed last: the folder with the library and preferences is removed
  // only after the objects that use it are gone.
  QTemporaryDir home_;
  fs::path media_, camera_, libraryRoot_;
  std::shared_ptr<photos::Library> library_;
  std::string tripsAlbum_, favouriteAsset_;
  // Members are destroyed in reverse order, so window_ goes before the services it was built from,
  // and edit_ before the presets_ it was given.
  std::unique_ptr<prefs::PreferencesStore> store_;
  std::unique_ptr<PresetManager> presets_;
  std::unique_ptr<EditManager> edit_;
  std::unique_ptr<PipelineStateManager> state_;
  std::unique_ptr<MainWindow> window_;

  // Returns null when the page on top is not a picker. The result of the wait is dropped on
  // purpose of the cast alone: after five seconds without albums the picker is still returned, and
  // the caller's own checks fail instead.
  PickerNavigationController* openPicker() {
    window_->performSegue("pickerScreenSegue");
    auto* picker = qobject_cast<PickerNavigationController*>(window_->pages()->top());
    // The albums fill in just after the page shows.
    if (picker) (void)QTest::qWaitFor([&] { return picker->pickerMasterViewController()->albums().count() > 0; }, 5000);
    return picker;
  }
  // Opens the album with a real mouse click, so the title has to belong to an album in view. When
  // no title matches, nothing is clicked and the result is whatever grid is open, null if there is
  // none; callers check it.
  PickerCollectionViewController* openAlbum(PickerNavigationController* picker, const std::string& title) {
    PickerMasterViewController* albums = picker->pickerMasterViewController();
    for (std::size_t i = 0; i < albums->albums().count(); ++i)
      if (albums->albums().album(i).localizedTitle == title) click(albums, i);
    return picker->collectionViewController();
  }
  // Compares only the first resource of each asset, so an asset made of several files is found
  // under one name. Answers kNone when no asset matches.
  std::size_t indexOfFile(PickerCollectionViewController* grid, const std::string& name) {
    for (std::size_t i = 0; i < grid->fetchResult().count(); ++i)
      if (library_->resources(grid->fetchResult().asset(i)).front().originalFilename == name) return i;
    return PickerGridView::kNone;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    const QByteArray folder = qgetenv("ORVANE_TEST_MEDIA");
    media_ = folder.toStdString();
    for (const char* name : kMedia) {
      if (!folder.isEmpty() && fs::is_regular_file(media_ / name)) continue;
      const QString why = QString("needs the real test media file %1 in ORVANE_TEST_MEDIA").arg(name);
      // On CI missing media is a failure, so that a run cannot pass with nothing tested; elsewhere
      // the tests are skipped. Both macros return from initTestCase, and either way no test
      // function runs.
      if (qgetenv("CI") == "true") QFAIL(qPrintable(why));
      QSKIP(qPrintable(why));
    }
    const std::string root = home_.path().toStdString();
    // Settings, data and temporary files go below home_ and not into the user's own folders. This
    // has to be done before the library, the preferences or a window is made, since a path looked
    // up earlier would not follow the change.
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      fs::create_directories(root + "/" + var);
      // The XDG runtime directory must be accessible to its owner only, whatever the umask gave
      // the new folder.
      fs::permissions(root + "/" + var, fs::perms::owner_all);
      qputenv(var, (root + "/" + var).c_str());
    }
    // The tests read the top page straight after a click or key press, without waiting for a
    // transition.
    PageStack::setAnimationsEnabled(false);

    // The camera folder: a phone photo, a RAW file with its JPEG twin, two videos.
    camera_ = root + "/camera";
    fs::create_directories(camera_);
    fs::copy_file(media_ / "IMG_20191224_234846.jpg", camera_ / "IMG_20191224_234846.jpg");
    fs::copy_file(media_ / "IMG_5952.CR2", camera_ / "IMG_5952.CR2");
    // Sharing the stem IMG_5952 with the CR2 is what makes the importer join the two, so five
    // files become four assets.
    fs::copy_file(media_ / "bug725582-testrotate.jpg", camera_ / "IMG_5952.JPG");
    fs::copy_file(media_ / "VID_20191220_170832.mp4", camera_ / "VID_20191220_170832.mp4");
    fs::copy_file(media_ / "motion.mov", camera_ / "motion.mov");
    libraryRoot_ = root + "/Library";
    library_ = photos::Library::open(libraryRoot_);
    QVERIFY(library_);
    const auto report = photos::importFiles(*library_, {camera_});
    for (const auto& entry : report.entries)
      QVERIFY2(entry.status == photos::ImportEntry::Status::Imported,
               (entry.files.front().filename().string() + ": " + entry.reason).c_str());
    QCOMPARE(report.count(photos::ImportEntry::Status::Imported), std::size_t(4));  // the pair is one asset

    const auto all = library_->fetchAssets();
    // Asset 0 becomes the favourite and asset 1 goes into Trips. changesMadeWhileTheGridShows
    // needs a photo that is neither, and there are only two photos besides the two videos, so
    // other picks or other media can leave it without one.
    favouriteAsset_ = all[0].localIdentifier;
    std::string another;
    QVERIFY(library_->performChangesAndWait([&](photos::ChangeRequest& r) {
      tripsAlbum_ = r.createAlbum("Trips");
      // Stays empty, so that the cover test has an album that must show the placeholder.
      another = r.createAlbum("Another");
      r.addAssets(tripsAlbum_, {all[1].localIdentifier});
      r.setFavorite(favouriteAsset_, true);
    }));
  }

  // Runs before each test. The services are new each time, but libraryRoot_ is the same, so
  // changes to the library carry over to the next test.
  void init() {
    store_ = std::make_unique<prefs::PreferencesStore>(home_.path().toStdString() + "/prefs.json");
    UserDefaultsManager::SaveAppleId(std::string("local-test-identity"), *store_);
    presets_ = std::make_unique<PresetManager>();
    edit_ = std::make_unique<EditManager>(*presets_, true);
    state_ = std::make_unique<PipelineStateManager>();
    AppServices services{*store_, *edit_, *state_, libraryRoot_, home_.path().toStdString() + "/container",
                         {}, {}, nullptr, {}, {}, {}};
    // Set before the window is built from the services, because openPicker needs the segue to
    // produce a picker page.
    services.makePickerPage = pickerPageFactory();
    window_ = std::make_unique<MainWindow>(services);
    window_->resize(1024, 720);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // The window has to go here, because the next init replaces store_, edit_ and state_ one by one,
  // and the old window was built on them.
  void cleanup() { window_.reset(); }

  // Trips was created before Another, so the expected titles also show that the user's albums are
  // not listed in order of creation.
  void albumsInOrderWithTheirCovers() {
    PickerNavigationController* picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->title(), QString("Albums"));
    PickerMasterViewController* albums = picker->pickerMasterViewController();
    QStringList titles;
    for (std::size_t i = 0; i < albums->albums().count(); ++i)
      titles << QString::fromStdString(albums->albums().album(i).localizedTitle);
    QCOMPARE(titles, QStringList({"Recents", "Favorites", "Videos", "Another", "Trips"}));
    // Every album in view gets its cover; the empty one the placeholder.
    QTRY_COMPARE_WITH_TIMEOUT(albums->cache().count(), std::size_t(5), kThumbnailWaitMs);
    // The placeholder is an image as well, so cell.image is set for all five and only the flag
    // tells them apart. Another, at index 3, is the one album without assets.
    for (std::size_t i = 0; i < 5; ++i) {
      const PickerMasterViewCell cell = albums->cell(i);
      QVERIFY(cell.image);
      QCOMPARE(cell.placeholder, titles[int(i)] == "Another");
    }
  }

  void assetGridOrderBadgesAndDurations() {
    PickerNavigationController* picker = openPicker();
    PickerCollectionViewController* grid = openAlbum(picker, "Recents");
    QVERIFY(grid);
    QCOMPARE(picker->title(), QString("Recents"));
    const AssetList& assets = grid->fetchResult();
    QCOMPARE(assets.count(), std::size_t(4));
    // Oldest first; equal dates are allowed, so assets taken at the same moment do not fail the
    // check.
    for (std::size_t i = 1; i < assets.count(); ++i)
      QVERIFY(assets.asset(i - 1).creationDate <= assets.asset(i).creationDate);

    // The pair goes by the name of its JPEG, which has to be its first resource for this lookup to
    // succeed.
    const std::size_t pair = indexOfFile(grid, "IMG_5952.JPG");
    QVERIFY(pair != PickerGridView::kNone);
    const auto allThumbnails = [&] {
      // Waits for every asset, because the checks below read all the cells and a thumbnail may
      // arrive at any time after the grid shows.
      for (std::size_t i = 0; i < assets.count(); ++i)
        if (!grid->cell(i).thumbnailImage) return false;
      return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allThumbnails(), kThumbnailWaitMs);
    int videos = 0;
    for (std::size_t i = 0; i < assets.count(); ++i) {
      const photos::Asset& asset = assets.asset(i);
      const PickerCollectionViewCell cell = grid->cell(i);
      QVERIFY2(cell.thumbnailImage && !cell.thumbnailImage->isNull(), asset.localIdentifier.c_str());
      QCOMPARE(cell.rawBadge, i == pair);
      QCOMPARE(cell.favoriteBadge, asset.localIdentifier == favouriteAsset_);
      if (asset.mediaType == photos::MediaType::Video) {
        ++videos;
        QVERIFY(asset.duration > 0);
        // Compares with durationText, so this checks that the grid uses that text for the asset's
        // duration and not what the format looks like.
        QCOMPARE(cell.durationLabel.toStdString(), durationText(asset.duration));
      } else {
        QVERIFY(cell.durationLabel.isEmpty());
      }
    }
    QCOMPARE(videos, 2);
    // Checked once all thumbnails are loaded, when the four of them are held together.
    QVERIFY(grid->thumbnailBytes() <= grid->thumbnailBudget());
  }

  // Follows one photo and one video from the grid to the editor. playerView() tells the two apart:
  // it is null for the photo and set for the video.
  void photoAndVideoOpenInTheEditorAndTheGridIsKept() {
    PickerNavigationController* picker = openPicker();
    PickerCollectionViewController* grid = openAlbum(picker, "Recents");
    QVERIFY(grid);
    const std::size_t photo = indexOfFile(grid, "IMG_20191224_234846.jpg");
    click(grid, photo);
    auto* editor = qobject_cast<EditorPage*>(window_->pages()->top());
    QVERIFY(editor);
    // The editor opens the chosen photo itself.
    QTRY_VERIFY_WITH_TIMEOUT(editor->opened(), 20000);
    QVERIFY2(editor->failureMessage().isEmpty(), qPrintable(editor->failureMessage()));
    QVERIFY(!editor->playerView());
    QCOMPARE(picker->assetForDestination()->localIdentifier, grid->fetchResult().asset(photo).localIdentifier);

    // Back from the editor: the same album, selection and scroll position.
    const int scroll = grid->verticalScrollBar()->value();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QCOMPARE(window_->pages()->top(), picker);
    // Compares pointers: a new grid over the same album would fail here, so the picker has to keep
    // the grid alive underneath the editor.
    QCOMPARE(picker->collectionViewController(), grid);
    QCOMPARE(grid->currentItem(), photo);
    QCOMPARE(grid->verticalScrollBar()->value(), scroll);

    // A video chosen with the keys.
    const std::size_t video = indexOfFile(grid, "motion.mov");
    grid->setFocus();
    // Home gives a known start, since the photo is still the current item; from 0, as many Right
    // presses as the video's index reach it, two for index 2.
    QTest::keyClick(grid, Qt::Key_Home);
    for (std::size_t i = 0; i < video; ++i) QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentItem(), video);
    QTest::keyClick(grid, Qt::Key_Return);
    // Fetched again, because the earlier pointer belongs to the editor page that Escape left.
    editor = qobject_cast<EditorPage*>(window_->pages()->top());
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->opened(), 20000);
    QVERIFY2(editor->failureMessage().isEmpty(), qPrintable(editor->failureMessage()));
    QVERIFY(editor->playerView());
  }

  void keysMoveOpenAndGoBack() {
    PickerNavigationController* picker = openPicker();
    PickerMasterViewController* albums = picker->pickerMasterViewController();
    albums->setFocus();
    QTest::keyClick(albums, Qt::Key_Home);
    QTest::keyClick(albums, Qt::Key_Right);
    QCOMPARE(albums->currentItem(), std::size_t(1));
    QTest::keyClick(albums, Qt::Key_Down);  // the next row, or the last album when there is none
    QVERIFY(albums->currentItem() > 1);
    // Ends at 0 for different column counts. With three columns Down goes from 1 to 4, Up returns
    // to 1 and Left gives 0. With four, Down stops at the last album, 4, Up gives 0 and Left has
    // nowhere to go.
    QTest::keyClick(albums, Qt::Key_Up);
    QTest::keyClick(albums, Qt::Key_Left);
    QCOMPARE(albums->currentItem(), std::size_t(0));
    QTest::keyClick(albums, Qt::Key_Right);
    // This is the keypad's Enter; the video above is opened with Return, so both keys are covered.
    QTest::keyClick(albums, Qt::Key_Enter);
    QVERIFY(picker->collectionViewController());
    QCOMPARE(picker->title(), QString("Favorites"));
    // Esc leaves the album first, then the picker, wherever the focus is in the page.
    QTest::keyClick(picker->findChild<QPushButton*>("pickerImportButton"), Qt::Key_Escape);
    QCOMPARE(window_->pages()->top(), picker);
    QVERIFY(!picker->collectionViewController());
    // The album grid outlives the visit to the album and keeps its current item, Favorites at
    // index 1.
    QCOMPARE(albums->currentItem(), std::size_t(1));
    QTest::keyClick(albums, Qt::Key_Escape);
    // The second Escape removes the picker itself and leaves one page on the stack.
    QCOMPARE(window_->pages()->depth(), 1);
  }

  void spinnerGoesOneSecondAfterTheHandOver() {
    // An editor that is still opening: the hand-over leaves the picker on screen.
    int handedOver = 0;
    // Stands outside the main window with a handler that only counts, so no editor page covers the
    // grid and its spinner can be watched. handedOver is declared first because the handler refers
    // to it for as long as the picker lives.
    PickerNavigationController picker(library_, {[&](const photos::Asset&) { ++handedOver; }, {}});
    picker.resize(800, 600);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QTRY_VERIFY(picker.pickerMasterViewController()->albums().count() > 0);
    click(picker.pickerMasterViewController(), 0);
    PickerCollectionViewController* grid = picker.collectionViewController();
    QVERIFY(grid);
    click(grid, 0);
    QCOMPARE(handedOver, 1);
    SpinnerClockView* spinner = grid->spinnerClockView();
    QVERIFY(spinner->isVisible());
    QCOMPARE(spinner->alpha(), 1.0);
    QVERIFY(spinner->spinning());
    // Brackets the one second from both sides: the spinner must still show after 500 ms and be
    // gone within a further 1500 ms, about two seconds after the click at most.
    QTest::qWait(500);
    QVERIFY(spinner->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!spinner->isVisible(), 1500);
    // Hidden is not enough: the fade must have reached zero and the clock must have stopped as
    // well.
    QCOMPARE(spinner->alpha(), 0.0);
    QVERIFY(!spinner->spinning());
  }

  void changesMadeWhileTheGridShows() {
    PickerNavigationController* picker = openPicker();
    PickerCollectionViewController* grid = openAlbum(picker, "Trips");
    QVERIFY(grid);
    QCOMPARE(grid->fetchResult().count(), std::size_t(1));
    QCOMPARE(grid->currentItem(), std::size_t(0));
    // A photo that is in neither the album nor the favourites.
    std::string added;
    // Has no early exit, so the last matching photo is taken.
    for (const photos::Asset& asset : library_->fetchAssets())
      if (asset.mediaType == photos::MediaType::Image && !asset.favorite &&
          asset.localIdentifier != grid->fetchResult().asset(0).localIdentifier)
        added = asset.localIdentifier;
    QVERIFY(!added.empty());
    // Taken before the change, so the later check is relative and does not depend on how many
    // photos were favourites already.
    const std::size_t favouritePhotos = picker->pickerMasterViewController()->albums().favoritesCount();
    QVERIFY(library_->performChangesAndWait([&](photos::ChangeRequest& r) {
      r.addAssets(tripsAlbum_, {added});
      r.setFavorite(added, true);
    }));
    // The call above returns when the library has changed; the grid follows through the event
    // loop, hence the retrying compare.
    QTRY_COMPARE(grid->fetchResult().count(), std::size_t(2));
    QCOMPARE(grid->fetchResult().asset(1).localIdentifier, added);
    QVERIFY(grid->cell(1).favoriteBadge);
    QCOMPARE(grid->currentItem(), std::size_t(0));  // the selection stays on its asset
    // The album grid below follows as well: favourites counted again.
    QTRY_COMPARE(picker->pickerMasterViewController()->albums().favoritesCount(), favouritePhotos + 1);
    // Puts the shared library back as it was for the tests that follow, and checks that a removal
    // reaches the open grid too.
    QVERIFY(library_->performChangesAndWait([&](photos::ChangeRequest& r) {
      r.removeAssets(tripsAlbum_, {added});
      r.setFavorite(added, false);
    }));
    QTRY_COMPARE(grid->fetchResult().count(), std::size_t(1));
  }

  // Leaves new.png in the shared library, so it has to stay behind
  // assetGridOrderBadgesAndDurations, which expects exactly four assets.
  void importByDropWithABrokenFileAndADuplicate() {
    PickerNavigationController* picker = openPicker();
    PickerCollectionViewController* grid = openAlbum(picker, "Recents");
    QVERIFY(grid);
    const std::size_t before = grid->fetchResult().count();
    const fs::path drop = home_.path().toStdString() + "/drop";
    fs::create_directories(drop);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the import reads it. The space after \xE0 ends the hex escape.
    std::ofstream(drop / "broken.jpg") << "\xFF\xD8\xFF\xE0 not really a JPEG";
    fs::copy_file(media_ / "park.heic", drop / "park.heic");  // cut short: its data lies past the end
    fs::copy_file(media_ / "IMG_20191224_234846.jpg", drop / "again.jpg");  // in the library already
    fs::copy_file(media_ / "bug725582-testrotate.png", drop / "new.png");

    QMimeData mime;
    // The folder itself is dropped, not its four files, so the import has to look inside it.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(drop.string()))});
    // Both events are sent by hand, as no real drag takes place. The enter event has to be
    // accepted first, because Qt delivers a drop only to a widget that accepted the drag.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picker, &enter);
    QVERIFY(enter.isAccepted());
    // Connected before the drop, so the signal cannot be emitted unseen.
    QSignalSpy finished(picker, &PickerNavigationController::importFinished);
    QDropEvent dropEvent(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picker, &dropEvent);
    // The import must still be running when the drop returns: wait() looks for a new emission, and
    // one made earlier would leave it waiting until the timeout.
    QVERIFY(picker->importing());
    QVERIFY(finished.wait(30000));

    const ImportSummary& summary = *picker->lastImportSummary();
    // The four files are all accounted for: new.png is imported, again.jpg is the duplicate, and
    // broken.jpg and park.heic fail.
    QCOMPARE(summary.imported, std::size_t(1));
    QCOMPARE(summary.duplicates, std::size_t(1));
    QCOMPARE(summary.failed, std::size_t(2));
    // The same picture under another name still counts as a duplicate, and it is reported by the
    // name it was dropped with.
    QCOMPARE(summary.duplicateNames, std::vector<std::string>{"again.jpg"});
    // rfind with position 0 can only match at the start, so this tests the prefix and leaves the
    // wording of the reason open.
    QVERIFY2(summary.failures[0].rfind("broken.jpg: ", 0) == 0, summary.failures[0].c_str());
    QVERIFY2(summary.failures[1].rfind("park.heic: ", 0) == 0, summary.failures[1].c_str());
    QVERIFY(picker->importSummaryBox() && picker->importSummaryBox()->isVisible());
    QVERIFY(picker->importSummaryBox()->informativeText().contains("broken.jpg"));
    // The grid learns of the new asset separately from importFinished, so this retries; only
    // new.png may add to the count.
    QTRY_COMPARE(grid->fetchResult().count(), before + 1);
    QVERIFY(indexOfFile(grid, "new.png") != PickerGridView::kNone);
    // Closes the summary box before cleanup destroys the window.
    picker->importSummaryBox()->accept();
  }
};

// Supplies main() with a QApplication. The moc file is included after it because a Q_OBJECT class
// defined in a .cpp needs its generated code in the same translation unit.
QTEST_MAIN(PickerWidgetsTest)
#include "PickerWidgetsTest.moc"
