// "MY EDITS" in the editor screen, driven through its widgets on the offscreen platform
// with a real photo and a real orvane-sync-server the test starts: an edit saved with
// "+" and the name dialog, tried, discarded, applied, renamed, updated, put in order by
// dragging in the organiser, deleted, exported and imported again; each step checked in
// the stored edit document, on the server, and in the frame drawn after each apply. A
// second installation of the same user then shows the same list.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include "catalog/UserDefaultsManager.h"
#include "handoff/EditSync.h"
#include "handoff/SignIn.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/DurableFile.h"
#include "platform/photos/Importer.h"
#include "tests/server/SyncServerProcess.h"
#include "tests/support/TempDir.h"
#include "tests/ui/EditorTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/editor/EditMenu.h"
#include "ui/editor/EditNameDialog.h"
#include "ui/editor/EditOrganiser.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/EditsPanel.h"
#include "ui/editor/RenderView.h"
#include "ui/kit/AnimationTime.h"
#include "ui/kit/ButtonStrip.h"
#include "ui/shell/QtMainQueue.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;
using ui_test::alertSaying;
using ui_test::click;

namespace {

double meanDifference(const img::Bitmap& a, const img::Bitmap& b) {
  if (a.empty() || a.width() != b.width() || a.height() != b.height()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); y += 3)
    for (int x = 0; x < a.width(); x += 3)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a.row(y)[4 * x + c]) - int(b.row(y)[4 * x + c]));
  return sum / (3.0 * ((a.height() + 2) / 3) * ((a.width() + 2) / 3));
}

// One installation: its settings, signed in to the server, with its sync client.
struct Installation {
  prefs::PreferencesStore store;
  PresetManager presets;
  EditManager edits{presets, true};
  PipelineStateManager state;
  std::unique_ptr<EditSyncClient> client;
  std::unique_ptr<EditorPage> page;

  explicit Installation(const fs::path& settings) : store(settings) {
    EditSyncSettings sync;
    sync.editSyncKey = "sync-key";
    sync.isNetworkWorking = [] { return true; };
    client = std::make_unique<EditSyncClient>(store, foundation::Bundle::main(), sync);
  }

  EditorPage* open(const fs::path& libraryRoot, const photos::Asset& asset, QSize size) {
    page.reset();
    EditorServices services{store, edits, state, presets, libraryRoot, libraryRoot / "container", {}, [] { return true; }};
    services.editSync = client.get();
    page = std::make_unique<EditorPage>(std::move(services), asset);
    page->resize(size);
    page->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(page.get())); }();
    page->myEditsButtonClick();
    return page.get();
  }

  // The stored list: names in order.
  QStringList storedNames() {
    QStringList names;
    const auto text = UserDefaultsManager::GetMyEdits(store);
    const auto document = text ? json::decode<QELEditCategoryContainer>(*text) : std::nullopt;
    if (!document) return {"<nothing stored>"};
    for (const QELEdit& e : document->qelEditCategories.at(0).qelEdits)
      if (!e.isPlusButton) names << QString::fromStdString(e.editName);
    return names;
  }

  // Every change made so far has been accepted by the server.
  bool allSent() {
    client->waitUntilIdle();
    return !UserDefaultsManager::GetOfflineEditSyncUnits(store) && client->lastResult() == EditSyncClient::LastResult::Sent;
  }
};

}  // namespace

class EditsPanelTest : public QObject {
  Q_OBJECT

 private:
  ui_test::EditorTestHome env_;
  std::optional<photos::Asset> photo_;
  std::unique_ptr<sync_test::SyncServerProcess> server_;
  std::string email_;
  std::vector<QString> informed_;

  void signIn(Installation& installation, bool registering) {
    const auto result = registering
                            ? SignIn::registerAccount(server_->address(), email_, "a password", installation.store)
                            : SignIn::signIn(server_->address(), email_, "a password", installation.store);
    QCOMPARE(int(result.outcome), int(SignIn::Outcome::SignedIn));
  }

  // What the server holds for the user, as a fresh download sees it.
  QStringList serverNames() {
    Installation reader((env_.home.path() + "/reader-" + QString::number(std::rand()) + ".json").toStdString());
    signIn(reader, false);
    reader.client->GetEditFeedFromCloudAndSaveToUserDefaults();
    reader.client->waitUntilIdle();
    return reader.storedNames();
  }

  // The frame drawn once `change` and the renders it asked for have finished.
  img::Bitmap frameAfter(EditorPage* page, const std::function<void()>& change) {
    bool drawn = false;
    auto connection = connect(page, &EditorPage::frameShown, this, [&drawn] { drawn = true; });
    change();
    static_cast<void>(QTest::qWaitFor([&] { return drawn; }, 20000));
    disconnect(connection);
    page->session().waitForRenders();
    QTest::qWait(60);
    return page->renderView()->picture();
  }

  static EditsPanel* panelOf(EditorPage* page) { return page->editsPanel(); }

  // The strip's button showing `name`.
  static int buttonNamed(EditorPage* page, const QString& name) {
    ButtonStrip* strip = panelOf(page)->strip();
    for (int i = 0; i < strip->count(); ++i)
      if (strip->button(i)->text() == name) return i;
    return -1;
  }

  static void rightClick(EditorPage* page, int index) {
    StripButton* button = panelOf(page)->strip()->button(index);
    QVERIFY(button);
    const QPoint at = button->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &event);
    QTRY_VERIFY(panelOf(page)->menu());
  }

  static void choose(EditorPage* page, EditMenuItem item) {
    EditMenu* menu = panelOf(page)->menu();
    QVERIFY(menu && menu->isVisible());
    QTest::mouseClick(menu->item(item), Qt::LeftButton);
  }

  static void typeName(EditorPage* page, const QString& name) {
    EditNameDialog* dialog = panelOf(page)->nameDialog();
    QTRY_VERIFY(dialog->isOpen());
    // The offscreen platform does not hand the activation back after a menu's popup, as
    // a desktop does.
    page->activateWindow();
    QTRY_VERIFY(dialog->field()->hasFocus());
    dialog->field()->selectAll();
    QTest::keyClicks(dialog->field(), name);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QVERIFY(!dialog->isOpen());
  }

  void setLook(EditorPage* page, std::initializer_list<std::pair<const char*, int>> sliders, const char* film) {
    for (const auto& [tool, position] : sliders) QVERIFY(page->session().setSliderPosition(tool, position, false, nullptr));
    if (film) QVERIFY(page->session().selectFilmNamed(film));
    // What the film and tool strips do after a change by hand.
    page->session().ConstructEditAndStoreAsLastAppliedEdit();
    page->DiscardEditNoProcessing();
  }

 private slots:
  void initTestCase() {
    QVERIFY(env_.setUp());
    qputenv("ORVANE_CREDENTIALS_BACKEND", "file");
    setKitAnimationTimeScale(0);
    fs::create_directories(env_.libraryRoot / "container");
  }

  void cleanupTestCase() { env_.tearDown(); }

  void init() {
    const fs::path file = ui_test::testMedia("bug725582-testrotate.jpg");
    REQUIRE_MEDIA(file);
    if (!photo_) photo_ = env_.importOne(file);
    server_ = std::make_unique<sync_test::SyncServerProcess>(
        "sqlite:" + env_.home.path().toStdString() + "/sync-" + std::to_string(std::rand()) + ".sqlite",
        std::map<std::string, std::string>{{"edit-sync-key", "sync-key"}});
    email_ = sync_test::uniqueEmail();
    informed_.clear();
  }

  void cleanup() { server_.reset(); }

  void everyEditActionThroughTheScreenReachesTheStoreAndTheServer() {
    Installation first((env_.home.path() + "/first.json").toStdString());
    signIn(first, true);
    EditorPage* page = first.open(env_.libraryRoot, *photo_, {1100, 780});
    EditsPanel* panel = panelOf(page);
    QVERIFY(panel);
    ButtonStrip* strip = panel->strip();
    QCOMPARE(strip->count(), 1);  // the new-edit entry alone, with the hint beside it
    QVERIFY(panel->helperMessage()->isVisible());
    const img::Bitmap plain = frameAfter(page, [&] { page->TriggerImageProcessing(); });

    // Create: a look made by hand, then "+" and a name typed in the dialog.
    const img::Bitmap warm = frameAfter(page, [&] {
      setLook(page, {{"FADE", 35}, {"CONTRAST", 30}}, "Kiteday 100");
      page->TriggerImageProcessing();
    });
    QVERIFY(meanDifference(plain, warm) > 3);
    QTest::mouseClick(strip->button(0), Qt::LeftButton);
    typeName(page, "Warm fade");
    QCOMPARE(first.storedNames(), QStringList{"Warm fade"});
    QCOMPARE(strip->count(), 2);
    QVERIFY(strip->button(1)->isSelected());
    QVERIFY(!panel->helperMessage()->isVisible());
    QVERIFY(first.allSent());
    QCOMPARE(serverNames(), QStringList{"Warm fade"});
    QTRY_VERIFY(panel->thumbnailsWaiting() == 0);
    QVERIFY(!strip->button(1)->picture().isNull() && strip->button(1)->picture().width() > 1);

    // Back to the plain look by hand, and a second edit with only the fade.
    frameAfter(page, [&] {
      for (QELTool& tool : page->session().tools().qelTools) tool.currentValue = tool.defaultValue;
      page->session().selectNoFilm(false);
      setLook(page, {{"FADE", 70}}, nullptr);
      page->TriggerImageProcessing();
    });
    QTest::mouseClick(strip->button(0), Qt::LeftButton);
    typeName(page, "Fadded");
    const img::Bitmap faded = page->renderView()->picture();

    // Preview: the tried edit is drawn, the controls come, the tabs go quiet and the
    // other tabs ask before leaving.
    const img::Bitmap trying = frameAfter(page, [&] { QTest::mouseClick(strip->button(1), Qt::LeftButton); });
    QVERIFY(meanDifference(trying, warm) < 0.5);
    QVERIFY(panel->applyButton()->isVisible());
    QCOMPARE(page->editConfirmationAlpha(), 1.0);
    QVERIFY(!page->findChild<QWidget*>("tabsView")->isEnabled());
    page->closeButtonClick();
    QTRY_VERIFY(alertSaying(page, "Discard edits?"));
    click(alertSaying(page, "Discard edits?"), "Cancel");

    // Discard: the look before it is drawn again.
    const img::Bitmap discarded = frameAfter(page, [&] { QTest::mouseClick(panel->discardButton(), Qt::LeftButton); });
    QVERIFY(meanDifference(discarded, faded) < 0.5);
    QVERIFY(!panel->applyButton()->isVisible());
    QCOMPARE(page->editConfirmationAlpha(), 0.0);
    QVERIFY(page->findChild<QWidget*>("tabsView")->isEnabled());
    QVERIFY(strip->button(2)->isSelected());  // the edit applied last: the one just saved

    // Apply: the tried edit stays, drawn as it was made.
    frameAfter(page, [&] { QTest::mouseClick(strip->button(1), Qt::LeftButton); });
    const img::Bitmap applied = frameAfter(page, [&] {
      QTest::mouseClick(panel->applyButton(), Qt::LeftButton);
      page->TriggerImageProcessing();
    });
    QVERIFY2(meanDifference(applied, warm) < 0.5, qPrintable(QString::number(meanDifference(applied, warm))));
    QVERIFY(!first.edits.previewEdit);
    QVERIFY(strip->button(1)->isSelected());

    // Rename through the menu of a right click.
    rightClick(page, buttonNamed(page, "Fadded"));
    choose(page, EditMenuItem::Rename);
    QCOMPARE(panel->nameDialog()->text(), QString("Fadded"));
    QCOMPARE(panel->nameDialog()->counterText(), QString("6/30"));
    typeName(page, "Faded");
    QCOMPARE(first.storedNames(), (QStringList{"Warm fade", "Faded"}));
    QVERIFY(first.allSent());
    QCOMPARE(serverNames(), (QStringList{"Warm fade", "Faded"}));

    // Update with the current settings (asked first), through a held press.
    setLook(page, {{"VIGNETTE", 50}}, nullptr);
    const int faded_ = buttonNamed(page, "Faded");
    QTest::mousePress(strip->button(faded_), Qt::LeftButton);
    QTRY_VERIFY(panel->menu());
    QTest::mouseRelease(strip->button(faded_), Qt::LeftButton);
    QVERIFY(!first.edits.previewEdit);  // the hold was the menu, not a tap
    choose(page, EditMenuItem::Update);
    QTRY_VERIFY(alertSaying(page, "Update with current settings?"));
    QCOMPARE(alertSaying(page, "Update with current settings?")->text(), QString("Existing edit will be replaced"));
    click(alertSaying(page, "Update with current settings?"), "Update");
    {
      const auto stored = json::decode<QELEditCategoryContainer>(*UserDefaultsManager::GetMyEdits(first.store));
      const QELEdit& updated = stored->qelEditCategories[0].qelEdits[2];
      QCOMPARE(QString::fromStdString(updated.editName), QString("Faded"));
      QVERIFY(updated.qelPreset.isVignetteNonDefault);
    }
    QVERIFY(first.allSent());

    // A third edit, then the organiser: the first row dragged to the end.
    setLook(page, {{"SATURATION", -60}}, nullptr);
    QTest::mouseClick(strip->button(0), Qt::LeftButton);
    typeName(page, "Muted");
    rightClick(page, 1);
    choose(page, EditMenuItem::Organise);
    EditOrganiser* organiser = panel->organiser();
    QTRY_VERIFY(organiser->isOpen());
    EditOrganiserList* list = organiser->list();
    QCOMPARE(list->count(), 3);
    const QPoint from = list->visualItemRect(list->item(0)).center();
    const QPoint to = list->visualItemRect(list->item(2)).center() + QPoint(0, 10);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step) {
      const QPoint at = from + (to - from) * step / 8;
      QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(list->viewport(), &move);
    }
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(list->item(2)->text(), QString("Warm fade"));
    // Alt+Up takes it one place back.
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(list->item(1)->text(), QString("Warm fade"));
    QTest::mouseClick(organiser->doneButton(), Qt::LeftButton);
    QVERIFY(!organiser->isOpen());
    QCOMPARE(first.storedNames(), (QStringList{"Faded", "Warm fade", "Muted"}));
    QCOMPARE(strip->button(1)->text(), QString("Faded"));
    QVERIFY(first.allSent());
    QCOMPARE(serverNames(), (QStringList{"Faded", "Warm fade", "Muted"}));

    // Export two of them from the organiser to a file.
    const QString file = env_.home.path() + "/looks.json";
    panel->setFileHooks([&](const QString&) { return file; }, [&] { return file; },
                        [&](const QString&, const QString& text) { informed_.push_back(text); });
    rightClick(page, 1);
    choose(page, EditMenuItem::Organise);
    list->clearSelection();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    QTest::mouseClick(organiser->exportButton(), Qt::LeftButton);
    QCOMPARE(informed_.back(), QString("2 edits exported to looks.json."));
    const auto exported = json::decode<QELEditCategoryContainer>(*foundation::readFile(file.toStdString()));
    QVERIFY(exported);
    QCOMPARE(exported->qelEditCategories[0].qelEdits.size(), std::size_t(3));
    QCOMPARE(QString::fromStdString(exported->qelEditCategories[0].qelEdits[2].editName), QString("Muted"));

    // Delete from the organiser (asked first): the row goes, the order made stays.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    QTRY_VERIFY(alertSaying(page, "Delete edit?"));
    QCOMPARE(alertSaying(page, "Delete edit?")->text(), QString("Your edit will be deleted"));
    click(alertSaying(page, "Delete edit?"), "Delete");
    QCOMPARE(list->count(), 2);
    QCOMPARE(first.storedNames(), (QStringList{"Faded", "Muted"}));
    QTest::mouseClick(organiser->closeButton(), Qt::LeftButton);
    QVERIFY(first.allSent());
    QCOMPARE(serverNames(), (QStringList{"Faded", "Muted"}));

    // Delete "Faded" through the strip's menu, then import the file: it comes back at the
    // end, "Muted" is already there.
    rightClick(page, buttonNamed(page, "Faded"));
    choose(page, EditMenuItem::Delete);
    QTRY_VERIFY(alertSaying(page, "Delete edit?"));
    click(alertSaying(page, "Delete edit?"), "Delete");
    QCOMPARE(first.storedNames(), QStringList{"Muted"});
    QTest::mouseClick(panel->importButton(), Qt::LeftButton);
    QCOMPARE(informed_.back(), QString("1 edit imported. 1 already in your list."));
    QCOMPARE(first.storedNames(), (QStringList{"Muted", "Faded"}));
    QCOMPARE(strip->button(2)->text(), QString("Faded"));
    QVERIFY(first.allSent());
    QCOMPARE(serverNames(), (QStringList{"Muted", "Faded"}));
    // A file that is not an edit file: said so, and nothing changes.
    testing_support::writeText((env_.home.path() + "/notes.json").toStdString(), R"({"shopping": ["bread"]})");
    panel->setFileHooks({}, [&] { return env_.home.path() + "/notes.json"; },
                        [&](const QString&, const QString& text) { informed_.push_back(text); });
    QTest::mouseClick(panel->importButton(), Qt::LeftButton);
    QVERIFY2(informed_.back().startsWith("notes.json is not an Orvane edit file"), qPrintable(informed_.back()));
    QCOMPARE(first.storedNames(), (QStringList{"Muted", "Faded"}));

    // A second installation of the same user, with settings of its own, shows the same
    // list once it has synchronised.
    Installation second((env_.home.path() + "/second.json").toStdString());
    signIn(second, false);
    second.client->SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
    second.client->waitUntilIdle();
    EditorPage* other = second.open(env_.libraryRoot, *photo_, {390, 780});
    QCOMPARE(panelOf(other)->strip()->count(), 3);
    QCOMPARE(panelOf(other)->strip()->button(1)->text(), QString("Muted"));
    QCOMPARE(panelOf(other)->strip()->button(2)->text(), QString("Faded"));
  }

  void theStripsSmallerRules() {
    Installation local((env_.home.path() + "/local.json").toStdString());
    EditorPage* page = local.open(env_.libraryRoot, *photo_, {390, 780});
    EditsPanel* panel = panelOf(page);
    ButtonStrip* strip = panel->strip();

    // "+" with nothing changed: refused with the message.
    QTest::mouseClick(strip->button(0), Qt::LeftButton);
    QTRY_VERIFY(alertSaying(page, "You cannot save empty edit. Make some changes first"));
    click(alertSaying(page, "You cannot save empty edit. Make some changes first"), "OK");
    QVERIFY(!panel->nameDialog()->isOpen());

    // The name rules as typed: 30 characters at most, Return saves rather than breaking
    // the line, a pasted sixth line is refused; Esc cancels.
    setLook(page, {{"FADE", 40}}, nullptr);
    QTest::mouseClick(strip->button(0), Qt::LeftButton);
    EditNameDialog* dialog = panel->nameDialog();
    QTRY_VERIFY(dialog->isOpen());
    QCOMPARE(dialog->counterText(), QString("0/30"));
    QVERIFY(!dialog->saveButton()->isEnabled());
    QTest::keyClicks(dialog->field(), QString(34, 'a'));
    QCOMPARE(dialog->text(), QString(30, 'a'));
    QCOMPARE(dialog->counterText(), QString("30/30"));
    dialog->field()->selectAll();
    QTest::keyClicks(dialog->field(), "Line");
    QApplication::clipboard()->setText("\nb\nc\nd");
    dialog->field()->paste();
    QCOMPARE(dialog->text().count('\n'), 3);
    QApplication::clipboard()->setText("x\ny\nz");
    dialog->field()->paste();
    QCOMPARE(dialog->text().count('\n'), 3);  // a fifth and sixth line would be too many
    QTest::keyClick(dialog->field(), Qt::Key_Escape);
    QVERIFY(!dialog->isOpen());
    QVERIFY(!UserDefaultsManager::GetMyEdits(local.store));

    // Saved locally only (no server for this installation): the list is kept and the
    // change waits in the offline queue.
    QTest::mouseClick(strip->button(0), Qt::LeftButton);
    typeName(page, "Mine");
    QCOMPARE(local.storedNames(), QStringList{"Mine"});
    local.client->waitUntilIdle();
    QVERIFY(UserDefaultsManager::GetOfflineEditSyncUnits(local.store));

    // The new-edit entry has no menu; the menu key opens the menu of the entry under the
    // strip's cursor, Esc closes it.
    QContextMenuEvent onPlus(QContextMenuEvent::Mouse, QPoint(5, 5), strip->button(0)->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(strip->button(0), &onPlus);
    QVERIFY(!panel->menu());
    strip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(strip, Qt::Key_Right);
    QCOMPARE(strip->keyboardIndex(), 1);
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(), strip->mapToGlobal(QPoint()));
    QApplication::sendEvent(strip, &byKey);
    QTRY_VERIFY(panel->menu());
    QTest::keyClick(panel->menu(), Qt::Key_Escape);
    QTRY_VERIFY(!panel->menu());

    // Enter on the strip tries the edit under the cursor.
    QTest::keyClick(strip, Qt::Key_Return);
    QTRY_VERIFY(local.edits.previewEdit.has_value());
    QVERIFY(panel->discardButton()->isVisible());
    QTest::mouseClick(panel->discardButton(), Qt::LeftButton);
    QVERIFY(!local.edits.previewEdit);

    // Both layouts: the panel follows the window.
    page->resize(1100, 780);
    QTRY_COMPARE(page->layoutKind(), LayoutKind::Tablet);
    QCOMPARE(strip->count(), 2);
  }
};

QTEST_MAIN(EditsPanelTest)
#include "EditsPanelTest.moc"
