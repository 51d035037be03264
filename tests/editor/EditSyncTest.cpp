// Two installations with settings of their own, signed in to one real sync server as one
// user: what the edit actions do on one is the list of the other after its
// synchronisation.
#include <gtest/gtest.h>

#include "catalog/UserDefaultsManager.h"
#include "editor/EditActions.h"
#include "handoff/EditSync.h"
#include "handoff/SignIn.h"
#include "pipeline/FilmLookup.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/server/SyncServerProcess.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

struct QuietView : EditActions::View {
  void editStripRebuilt(const std::vector<QELEdit>&, const EditStripSelection&, StripScroll) override {}
  void editSelectionChanged(const EditStripSelection&, bool) override {}
  void showEditConfirmationControls(bool) override {}
  void flashEditName(const std::string&) override {}
  void openNameDialog(const std::string&, bool) override {}
  void closeNameDialog() override {}
  void showHelperMessage(bool) override {}
  void askAboutEdit(int) override {}
  void showMessage(const EditorAlert&) override {}
  void openOrganiser(const std::vector<QELEdit>&) override {}
  void closeOrganiser() override {}
  void lookChanged() override {}
};

// One installation: its settings, its sync client, and an editor opened on a photo.
struct Installation {
  prefs::PreferencesStore store;
  std::unique_ptr<EditSyncClient> client;
  PipelineStateManager state;
  PresetManager presets;
  EditManager edits{presets, true};
  std::unique_ptr<EditorSession> session;
  QuietView view;
  std::unique_ptr<EditActions> actions;

  explicit Installation(const fs::path& settings) : store(settings) {
    EditSyncSettings sync;
    sync.editSyncKey = "sync-key";
    sync.isNetworkWorking = [] { return true; };
    client = std::make_unique<EditSyncClient>(store, foundation::Bundle::main(), sync);
  }

  // The editor is set up again, as the next photo opens it: with the list stored now.
  void openEditor(const fs::path& photo) {
    actions.reset();
    session = std::make_unique<EditorSession>(state, presets, &edits);
    OpeningOptions options;
    options.store = &store;
    EditorSource source;
    source.file = photo;
    ASSERT_TRUE(session->open(source, options)) << session->error();
    actions = std::make_unique<EditActions>(*session, edits, EditDocumentContext{store, *client}, view);
  }

  QELEdit save(const std::string& name, int fade) {
    EXPECT_TRUE(session->setSliderPosition("FADE", fade, false, nullptr));
    session->ConstructEditAndStoreAsLastAppliedEdit();
    actions->editClicked(actions->entries().front());
    EXPECT_TRUE(actions->NewEditConfirm(name));
    return actions->entries().back();
  }

  void synchronise() {
    client->waitUntilIdle();
    client->SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
    client->waitUntilIdle();
  }

  // The stored list: names in order, with their orders.
  std::vector<std::pair<std::string, std::int64_t>> storedList() {
    std::vector<std::pair<std::string, std::int64_t>> out;
    const auto text = UserDefaultsManager::GetMyEdits(store);
    const auto document = text ? json::decode<QELEditCategoryContainer>(*text) : std::nullopt;
    if (!document) return out;
    for (const QELEdit& e : document->qelEditCategories.at(0).qelEdits)
      if (!e.isPlusButton) out.emplace_back(e.editName, e.editOrder);
    return out;
  }
};

class EditSyncTest : public testing_support::IsolatedHome {
 protected:
  void SetUp() override {
    IsolatedHome::SetUp();
    if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
    setenv("ORVANE_CREDENTIALS_BACKEND", "file", 1);
  }
  void TearDown() override {
    unsetenv("ORVANE_CREDENTIALS_BACKEND");
    IsolatedHome::TearDown();
  }

  fs::path photo() {
    const fs::path file = home / "photo.png";
    img::Bitmap b = img::Bitmap::make(64, 48, img::PixelFormat::RGBA8);
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        std::uint8_t* p = b.row(y) + 4 * x;
        p[0] = std::uint8_t(3 * x), p[1] = std::uint8_t(4 * y), p[2] = 128, p[3] = 255;
      }
    EXPECT_TRUE(img::writeImage(b, file, img::WriteFormat::PNG, img::Properties::object()));
    return file;
  }
};

using List = std::vector<std::pair<std::string, std::int64_t>>;

}  // namespace

TEST_F(EditSyncTest, TwoInstallationsOfOneUserSeeTheSameList) {
  testing_support::TempDir serverDir;
  sync_test::SyncServerProcess server("sqlite:" + (serverDir / "sync.sqlite").string(), {{"edit-sync-key", "sync-key"}});
  const std::string email = sync_test::uniqueEmail();
  Installation first(home / "first.json"), second(home / "second.json");
  ASSERT_EQ(SignIn::registerAccount(server.address(), email, "a password", first.store).outcome,
            SignIn::Outcome::SignedIn);
  ASSERT_EQ(SignIn::signIn(server.address(), email, "a password", second.store).outcome, SignIn::Outcome::SignedIn);
  const fs::path picture = photo();

  // On the first: three edits, one renamed, then reordered.
  first.openEditor(picture);
  const QELEdit harbour = first.save("Harbour", 20);
  const QELEdit dunes = first.save("Dunes", 40);
  const QELEdit meadow = first.save("Meadow", 60);
  first.actions->renameEdit(dunes);
  ASSERT_TRUE(first.actions->NewEditConfirm("Dune"));
  first.actions->editsArrayRearranged({meadow.uuid, dunes.uuid, harbour.uuid});
  first.client->waitUntilIdle();
  EXPECT_EQ(first.client->lastResult(), EditSyncClient::LastResult::Sent) << first.client->lastDetail();
  EXPECT_FALSE(UserDefaultsManager::GetOfflineEditSyncUnits(first.store));
  const List reordered{{"Meadow", 1}, {"Dune", 2}, {"Harbour", 3}};
  EXPECT_EQ(first.storedList(), reordered);

  // The second takes the list at its synchronisation, and its editor shows it.
  second.synchronise();
  EXPECT_EQ(second.storedList(), reordered);
  second.openEditor(picture);
  ASSERT_EQ(second.actions->savedEdits().size(), 3u);
  EXPECT_EQ(second.actions->savedEdits()[1].uuid, dunes.uuid);
  EXPECT_EQ(second.actions->savedEdits()[1].qelPreset.fade, dunes.qelPreset.fade);

  // On the second, the first edit deleted and a new one saved: the first shows the list
  // in the second's order after its synchronisation.
  second.actions->deleteEdit(second.actions->savedEdits()[0]);
  second.actions->DeleteEdit();
  second.save("Coast", 70);
  second.client->waitUntilIdle();
  EXPECT_EQ(second.client->lastResult(), EditSyncClient::LastResult::Sent) << second.client->lastDetail();
  const List afterDeletion{{"Dune", 1}, {"Harbour", 2}, {"Coast", 3}};
  EXPECT_EQ(second.storedList(), afterDeletion);
  first.synchronise();
  EXPECT_EQ(first.storedList(), afterDeletion);
  first.openEditor(picture);
  EXPECT_EQ(first.actions->savedEdits().size(), 3u);
}
