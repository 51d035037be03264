// The editor's video preview widget on the offscreen platform with the real phone movie:
// it plays by itself in a loop, plays and pauses through its label, draws the newest frame
// (a new look and compare included), reports a movie it cannot play on the main thread,
// and can be destroyed while it plays.
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <fstream>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/ToolValueScales.h"
#include "ui/editor/PlayerView.h"
#include "tests/ui/UiTestSupport.h"

namespace fs = std::filesystem;
using namespace orvane;
using ui_test::testMedia;
using namespace orvane::ui;

namespace {

constexpr const char* kMovie = "VID_20191220_170832.mp4";  // 1920 x 1080, 1.5 s, with sound

void setSlider(QELToolContainer& tools, const char* name, int position) {
  QELTool* tool = toolNamed(&tools, name);
  QVERIFY(tool);
  tool->currentValue = HelperManager::convertUIMeasureToFilterValue(*tool, position, false, false);
}

// A video session with a film and a little fade, as the editor sets it up.
void setUpSession(PipelineStateManager& state, std::shared_ptr<media::Asset> asset) {
  std::optional<QELToolContainer> tools;
  deserialiseTools(tools, true, false);
  state.resetForSession();
  state.applySetupDefaults("Dust&Scratches_1_2.png");
  state.makeContext(false);
  state.isVideo = true;
  state.initVideoAsset(nullptr, std::move(asset), nullptr, {});
  state.currentLookupName = "neg_kiteday100.png";
  state.qelToolContainer = tools;
  if (state.qelToolContainer) setSlider(*state.qelToolContainer, "FADE", 30);
}

struct RecordingDelegate : PlayerViewDelegate {
  int loaded = 0;
  std::vector<std::string> failures;
  bool offMainThread = false;
  void playerViewTracksLoaded() override {
    offMainThread |= QThread::currentThread() != qApp->thread();
    ++loaded;
  }
  void playerViewFailed(const std::string& reason) override {
    offMainThread |= QThread::currentThread() != qApp->thread();
    failures.push_back(reason);
  }
};

// How far the drawn picture's pixels are from grey, on average (0 for a grey picture).
double colourfulness(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  int counted = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) {
      const QColor c = image.pixelColor(x, y);
      sum += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
      ++counted;
    }
  return counted ? sum / counted : 0;
}

// The part of the view the movie is drawn in (16:9, fitted and centred).
QImage drawnMovie(PlayerView& view) {
  const QImage all = view.grab().toImage();
  const int height = all.width() * 9 / 16;
  return all.copy(0, (all.height() - height) / 2 + 2, all.width(), height - 4);
}

}  // namespace

class PlayerViewTest : public QObject {
  Q_OBJECT
 private slots:
  void playsByItselfInALoopAndPausesThroughItsLabel();
  void drawsANewLookOnAPausedFrameAndTheOriginalInCompare();
  void aMovieThatCannotBePlayedReachesTheDelegateWithTheReason();
  void canBeDestroyedWhilePlayingOrLoading();
};

void PlayerViewTest::playsByItselfInALoopAndPausesThroughItsLabel() {
  const fs::path movie = testMedia(kMovie);
  REQUIRE_MEDIA(movie);
  PipelineStateManager state;
  const auto asset = media::Asset::open(movie);
  setUpSession(state, asset);
  RecordingDelegate delegate;
  PlayerView view(&delegate, state);
  QPushButton label;
  view.setTimerLabel(&label);
  view.resize(640, 480);
  view.show();
  QCOMPARE(view.rate(), 0.0f);
  view.setupVideoForAsset(asset);
  QTRY_COMPARE(delegate.loaded, 1);
  QVERIFY(!delegate.offMainThread);
  QCOMPARE(view.rate(), 1.0f);
  QTRY_VERIFY(view.framesShown() > 0);
  QVERIFY(QRegularExpression("^00:0[01]$").match(label.text()).hasMatch());

  // Past the end and on from the start, still playing.
  QTRY_VERIFY_WITH_TIMEOUT(view.currentTime().seconds() > 1.0, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(view.currentTime().seconds() < 0.5, 10000);
  QCOMPARE(view.rate(), 1.0f);

  // A click on the label pauses: the clock and the picture stand still.
  QTest::mouseClick(&label, Qt::LeftButton);
  QCOMPARE(view.rate(), 0.0f);
  const double pausedAt = view.currentTime().seconds();
  QTest::qWait(300);  // a frame that was being made when the pause came
  const QImage frame = view.currentFrameImage();
  QTest::qWait(300);
  QCOMPARE(view.currentTime().seconds(), pausedAt);
  QCOMPARE(view.currentFrameImage(), frame);
  QTest::mouseClick(&label, Qt::LeftButton);
  QCOMPARE(view.rate(), 1.0f);
  view.PlayPauseVideo();
  QCOMPARE(view.rate(), 0.0f);
  QVERIFY(delegate.failures.empty());
}

void PlayerViewTest::drawsANewLookOnAPausedFrameAndTheOriginalInCompare() {
  const fs::path movie = testMedia(kMovie);
  REQUIRE_MEDIA(movie);
  PipelineStateManager state;
  const auto asset = media::Asset::open(movie);
  setUpSession(state, asset);
  RecordingDelegate delegate;
  PlayerView view(&delegate, state);
  view.resize(640, 480);
  view.show();
  view.setupVideoForAsset(asset);
  QTRY_COMPARE(delegate.loaded, 1);
  view.PauseVideo();
  QTRY_VERIFY(colourfulness(drawnMovie(view)) > 10);

  setSlider(*state.qelToolContainer, "SATURATION", -100);
  view.refreshCurrentFrame();
  QTRY_VERIFY(colourfulness(drawnMovie(view)) < 3);
  view.setShowsOriginal(true);
  QTRY_VERIFY(colourfulness(drawnMovie(view)) > 10);
  view.setShowsOriginal(false);
  QTRY_VERIFY(colourfulness(drawnMovie(view)) < 3);
  QCOMPARE(view.rate(), 0.0f);
}

void PlayerViewTest::aMovieThatCannotBePlayedReachesTheDelegateWithTheReason() {
  const fs::path movie = testMedia(kMovie);
  REQUIRE_MEDIA(movie);
  PipelineStateManager state;
  {
    // No movie at all (the file could not be opened as one).
    RecordingDelegate delegate;
    PlayerView view(&delegate, state);
    view.setupVideoForAsset(nullptr);
    QTRY_COMPARE(delegate.failures.size(), size_t(1));
    QVERIFY(delegate.failures[0].find("cannot be opened") != std::string::npos);
  }
  {
    // A movie whose file was damaged after it was opened.
    QTemporaryDir dir;
    const fs::path copy = fs::path(dir.path().toStdString()) / "broken.mp4";
    fs::copy_file(movie, copy);
    const auto asset = media::Asset::open(copy);
    QVERIFY(asset);
    setUpSession(state, asset);
    std::ofstream(copy, std::ios::trunc) << "not a movie any more";
    RecordingDelegate delegate;
    PlayerView view(&delegate, state);
    view.setupVideoForAsset(asset);
    QTRY_COMPARE(delegate.failures.size(), size_t(1));
    QVERIFY2(delegate.failures[0].find("cannot be read") != std::string::npos, delegate.failures[0].c_str());
    QVERIFY(!delegate.offMainThread);
    QCOMPARE(delegate.loaded, 0);
    view.PlayVideo();
    QCOMPARE(view.rate(), 0.0f);
  }
}

void PlayerViewTest::canBeDestroyedWhilePlayingOrLoading() {
  const fs::path movie = testMedia(kMovie);
  REQUIRE_MEDIA(movie);
  PipelineStateManager state;
  const auto asset = media::Asset::open(movie);
  setUpSession(state, asset);
  RecordingDelegate delegate;
  {
    auto* view = new PlayerView(&delegate, state);
    view->show();
    view->setupVideoForAsset(asset);
    QTRY_VERIFY(view->framesShown() > 2);
    QCOMPARE(view->rate(), 1.0f);
    delete view;  // while frames are being made and repaints are posted
  }
  {
    auto* view = new PlayerView(&delegate, state);
    view->setupVideoForAsset(asset);
    delete view;  // before the movie has loaded
  }
  QTest::qWait(300);  // what the two views had posted arrives after they went
  QCOMPARE(delegate.loaded, 1);
  QVERIFY(delegate.failures.empty());
}

QTEST_MAIN(PlayerViewTest)
#include "PlayerViewTest.moc"
