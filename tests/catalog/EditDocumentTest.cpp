/*
 * Runs the edit list's operations against a real settings store in a temporary directory and a
 * reporter that records what it is told. A typical test changes the in-memory document, then
 * decodes the stored text and looks at the last report, so memory, storage and sync are checked
 * together. Refused changes are expected to return false or an empty result. The loading and feed
 * tests also go through the shipped bundle, which supplies the starting document.
 */
#include <gtest/gtest.h>

#include "catalog/EditDocument.h"
#include "catalog/PresetManager.h"
#include "catalog/UserDefaultsManager.h"
#include "platform/foundation/Uuid.h"
#include "tests/catalog/CatalogFixtures.h"
#include "tests/catalog/RecordingSync.h"
#include "tests/support/TempDir.h"

using namespace orvane;
using testing_support::TempDir;
using testing_support::writeText;

namespace {

using catalog_fixtures::RecordingSync;

// Members are initialised in declaration order, so the directory must come before the store inside
// it, and the store and reporter before the context built from them. GoogleTest constructs a new
// fixture for each test, so no edits or reports carry over.
class EditDocumentTest : public ::testing::Test {
 protected:
  TempDir dir;
  prefs::PreferencesStore store{dir / "preferences.json"};
  RecordingSync sync;
  EditDocumentContext context{store, sync};
  QELEditCategoryContainer document = shippedEdits(catalog_fixtures::shippedBundle()).value();

  // The live list of the first category. Index 0 holds the new-edit entry, so the first added edit
  // sits at index 1.
  std::vector<QELEdit>& edits() { return document.qelEditCategories[0].qelEdits; }

  // Goes through CreateEdit, so each call also saves the document and adds one report. The result
  // is a copy, so its uuid stays usable after the list changes or the edit is deleted.
  QELEdit add(const std::string& name) {
    QELPreset look = makeEmptyPreset(false);
    look.fade = 20;
    look.isFadeNonDefault = true;
    return CreateEdit(document, name, look, "dust-05.png", context).value();
  }

  // What the settings store holds now, decoded.
  QELEditCategoryContainer stored() {
    // Both value() calls throw when they have nothing to return, so a test that reads this before
    // a save, or after an unreadable one, fails.
    return json::decode<QELEditCategoryContainer>(UserDefaultsManager::GetMyEdits(store).value()).value();
  }

  // Pairs come out in list order, so one comparison checks both the sequence and the numbering.
  // The new-edit entry is skipped, which puts the first real edit at position 0 here.
  std::vector<std::pair<std::string, std::int64_t>> namesAndOrders(const QELEditCategoryContainer& doc) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const QELEdit& e : doc.qelEditCategories[0].qelEdits)
      if (!e.isPlusButton) out.emplace_back(e.editName, e.editOrder);
    return out;
  }
};

}  // namespace

TEST_F(EditDocumentTest, CreateAppendsWithTheNextOrderSavesAndReports) {
  add("Warm");
  add("Cool");
  const QELEdit third = add("Faded");
  EXPECT_EQ(third.editOrder, 3);  // entries before it, the new-edit entry included
  EXPECT_FALSE(third.isPlusButton);
  EXPECT_EQ(third.editVersion, "2");
  EXPECT_EQ(third.qelPreset.dustTextureName, "dust-05.png");
  EXPECT_EQ(third.uuid.size(), 36u);
  EXPECT_TRUE(edits().front().isPlusButton);
  EXPECT_EQ(namesAndOrders(stored()), namesAndOrders(document));
  ASSERT_EQ(sync.reports.size(), 3u);
  EXPECT_EQ(sync.reports[2].action, kEditCreated);
  EXPECT_EQ(sync.reports[2].edits.at(0).uuid, third.uuid);
}

TEST_F(EditDocumentTest, DeletingTheSecondOfThreeRenumbersTheRest) {
  add("A");
  const QELEdit b = add("B");
  add("C");
  ASSERT_TRUE(DeleteEdit(document, b.uuid, context));
  using Orders = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(namesAndOrders(document), (Orders{{"A", 1}, {"C", 2}}));
  EXPECT_EQ(namesAndOrders(stored()), (Orders{{"A", 1}, {"C", 2}}));
  EXPECT_EQ(sync.reports.back().action, kEditDeleted);
  EXPECT_EQ(sync.reports.back().edits.at(0).uuid, b.uuid);
  EXPECT_FALSE(DeleteEdit(document, b.uuid, context));  // already gone: nothing written or sent
  // Three creations and one deletion make four; the refused second deletion adds none.
  EXPECT_EQ(sync.reports.size(), 4u);
}

TEST_F(EditDocumentTest, RenameAndOverwriteChangeOnlyTheChosenEdit) {
  const QELEdit a = add("A");
  const QELEdit b = add("B");
  ASSERT_TRUE(RenameEdit(document, b.uuid, "Beach", context));
  EXPECT_EQ(stored().qelEditCategories[0].qelEdits[2].editName, "Beach");
  EXPECT_EQ(sync.reports.back().action, kEditUpdated);

  QELPreset newer = makeEmptyPreset(false);
  newer.vignette = 0.4f;
  newer.isVignetteNonDefault = true;
  // The look arrives without a process version, yet the stored edit below has "2": overwriting
  // fills it in. The name stays "A", as only the look is replaced.
  newer.processVersion.reset();
  ASSERT_TRUE(OverwriteEdit(document, a.uuid, newer, context));
  const QELEdit written = stored().qelEditCategories[0].qelEdits[1];
  EXPECT_EQ(written.qelPreset.vignette, 0.4f);
  EXPECT_EQ(written.qelPreset.processVersion, "2");
  EXPECT_EQ(written.editName, "A");
  EXPECT_EQ(sync.reports.back().edits.at(0).qelPreset.vignette, 0.4f);

  EXPECT_FALSE(RenameEdit(document, "no-such-uuid", "x", context));
  EXPECT_FALSE(RenameEdit(document, edits().front().uuid, "x", context));  // the new-edit entry is not an edit
}

TEST_F(EditDocumentTest, ReorderPutsTheNewEditEntryFirstAndNeverDropsAnEdit) {
  // Declarators in one declaration are initialised left to right, so the edits are created in the
  // order A, B, C.
  const QELEdit a = add("A"), b = add("B"), c = add("C");
  using Orders = std::vector<std::pair<std::string, std::int64_t>>;
  ASSERT_TRUE(ReorderEdits(document, {c.uuid, a.uuid, b.uuid}, context));
  EXPECT_TRUE(edits().front().isPlusButton);
  EXPECT_EQ(namesAndOrders(stored()), (Orders{{"C", 1}, {"A", 2}, {"B", 3}}));
  EXPECT_EQ(sync.reports.back().action, kEditsReordered);
  EXPECT_EQ(sync.reports.back().edits.size(), 3u);
  EXPECT_EQ(sync.reports.back().edits[0].editOrder, 1);

  // A stale order from the screen: one edit left out, one unknown.
  ASSERT_TRUE(ReorderEdits(document, {b.uuid, "GONE"}, context));
  // The list was C, A, B before this call. B is named and goes first, the unknown uuid is ignored,
  // and the omitted C and A follow in their previous relative order.
  EXPECT_EQ(namesAndOrders(document), (Orders{{"B", 1}, {"C", 2}, {"A", 3}}));
}

TEST_F(EditDocumentTest, AppendedEditsAreNumberedAfterTheOthersWrittenOnceAndEachReported) {
  add("A");
  QELEdit b, c;
  // The order 9, copied to the second edit too, fits neither place; the stored 2 and 3 show that
  // incoming numbers are replaced.
  b.uuid = foundation::makeUuid(), b.editName = "B", b.qelPreset = makeEmptyPreset(false), b.editOrder = 9;
  c = b;
  c.uuid = foundation::makeUuid(), c.editName = "C", c.isPlusButton = true;  // never a second new-edit entry
  ASSERT_TRUE(AppendEdits(document, {b, c}, context));
  using Orders = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(namesAndOrders(stored()), (Orders{{"A", 1}, {"B", 2}, {"C", 3}}));
  EXPECT_FALSE(edits().back().isPlusButton);
  // One report comes from add and one from each appended edit.
  ASSERT_EQ(sync.reports.size(), 3u);
  EXPECT_EQ(sync.reports[1].action, kEditCreated);
  EXPECT_EQ(sync.reports[2].edits.at(0).uuid, c.uuid);
  EXPECT_FALSE(AppendEdits(document, {}, context));
}

TEST_F(EditDocumentTest, ADocumentWithoutCategoriesIsLeftAlone) {
  QELEditCategoryContainer empty;
  QELPreset look = makeEmptyPreset(false);
  EXPECT_FALSE(CreateEdit(empty, "A", look, "", context));
  EXPECT_FALSE(ReorderEdits(empty, {}, context));
  EXPECT_FALSE(UserDefaultsManager::GetMyEdits(store));
  EXPECT_TRUE(sync.reports.empty());
}

TEST_F(EditDocumentTest, LoadingPrefersTheStoredTextAndRepairsRawHighlights) {
  const foundation::Bundle& bundle = catalog_fixtures::shippedBundle();
  // Nothing stored: the shipped document.
  auto loaded = deserialiseEdits(store, bundle);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->qelEditCategories[0].qelEdits.size(), 1u);

  add("Old RAW");
  add("Plain");
  // These fields are set directly in memory and saved as they are. Both edits hold highlights of
  // 1.0, but only the one marked RAW loads as 0.7, so the repair depends on that mark.
  edits()[1].qelPreset.isRawPresetNew = "1";
  edits()[1].qelPreset.highlights = 1.0f;
  edits()[2].qelPreset.highlights = 1.0f;
  UserDefaultsManager::SaveMyEdits(json::encode(document), store);
  loaded = deserialiseEdits(store, bundle);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->qelEditCategories[0].qelEdits[1].qelPreset.highlights, 0.7f);
  EXPECT_EQ(loaded->qelEditCategories[0].qelEdits[2].qelPreset.highlights, 1.0f);

  // A stored text that cannot be read leaves no document; the shipped one is not used.
  UserDefaultsManager::SaveMyEdits(std::string("{\"qelEditCategories\": 5}"), store);
  // The text is valid JSON, but a number stands where the list of categories belongs, so decoding
  // fails.
  EXPECT_FALSE(deserialiseEdits(store, bundle));

  // Nothing stored and nothing shipped: no document.
  TempDir emptyBundle;
  TempDir otherDir;
  prefs::PreferencesStore fresh(otherDir / "preferences.json");
  EXPECT_FALSE(deserialiseEdits(fresh, foundation::Bundle(emptyBundle.path())));
}

TEST_F(EditDocumentTest, AServerFeedReplacesTheListOnTopOfTheShippedDocument) {
  add("Local only");
  QELEditsWrapper feed;
  for (const char* name : {"One", "Two", "Three"}) {
    QELEdit e;
    e.editName = name;
    e.qelPreset = makeEmptyPreset(false);
    e.uuid = foundation::makeUuid();
    e.editVersion = "2";
    feed.qelEdits.push_back(e);
  }
  ASSERT_TRUE(MergeEditFeed(feed, store, catalog_fixtures::shippedBundle()));
  const QELEditCategoryContainer now = stored();
  // The shipped new-edit entry plus three from the feed make four; the local edit saved earlier is
  // gone.
  ASSERT_EQ(now.qelEditCategories[0].qelEdits.size(), 4u);
  EXPECT_TRUE(now.qelEditCategories[0].qelEdits[0].isPlusButton);
  EXPECT_EQ(now.qelEditCategories[0].qelEdits[3].editName, "Three");

  // Kept as raw text, so the last check shows that neither an empty feed nor a bundle without a
  // shipped document changes what is stored.
  const std::string before = UserDefaultsManager::GetMyEdits(store).value();
  EXPECT_FALSE(MergeEditFeed(QELEditsWrapper{}, store, catalog_fixtures::shippedBundle()));
  TempDir noShipped;
  EXPECT_FALSE(MergeEditFeed(feed, store, foundation::Bundle(noShipped.path())));
  EXPECT_EQ(UserDefaultsManager::GetMyEdits(store), before);
}
