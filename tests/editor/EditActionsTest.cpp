// The edit actions over a real editing session of a small photo: trying, applying and
// discarding an edit, saving the current look under a name, updating, renaming, deleting
// and reordering, the RAW units of saved edits, edit files, and the thumbnails; each
// checked in the stored edit document and in what was reported for synchronisation.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <mutex>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "catalog/PresetConversionManager.h"
#include "catalog/UserDefaultsManager.h"
#include "editor/EditActions.h"
#include "editor/EditFile.h"
#include "editor/EditNameRules.h"
#include "editor/EditThumbnails.h"
#include "pipeline/FilmLookup.h"
#include "platform/foundation/DurableFile.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameGrabber.h"
#include "tests/catalog/RecordingSync.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

using catalog_fixtures::RecordingSync;

// Plays the part of the user interface that EditActions talks to. Nearly every callback overwrites
// one field, so a test sees the latest state and not the history, and must check it before the
// next action. Two fields work differently: messages grows with each alert, and renders counts the
// calls to lookChanged.
struct RecordingView : EditActions::View {
  std::vector<QELEdit> entries;
  EditStripSelection selection;
  // Empty until the strip is first rebuilt, so a test can tell "never rebuilt" from any scroll
  // kind.
  std::optional<StripScroll> scroll;
  bool controls = false, dialogOpen = false, renaming = false, helper = false, organiser = false;
  std::string dialogText, flashed;
  // Minus one means that no question was asked; the tests expect 7 for a deletion and 8 for an
  // update.
  int asked = -1, renders = 0;
  std::vector<std::string> messages;
  std::vector<QELEdit> organised;

  void editStripRebuilt(const std::vector<QELEdit>& e, const EditStripSelection& s, StripScroll how) override {
    // Copies are kept because the arguments are references, while the tests read these fields
    // after the call has returned.
    entries = e, selection = s, scroll = how;
  }
  void editSelectionChanged(const EditStripSelection& s, bool) override { selection = s; }
  void showEditConfirmationControls(bool shown) override { controls = shown; }
  void flashEditName(const std::string& name) override { flashed = name; }
  void openNameDialog(const std::string& text, bool rename) override {
    dialogOpen = true, dialogText = text, renaming = rename;
  }
  void closeNameDialog() override { dialogOpen = false; }
  void showHelperMessage(bool shown) override { helper = shown; }
  void askAboutEdit(int mode) override { asked = mode; }
  void showMessage(const EditorAlert& alert) override { messages.push_back(alert.message); }
  void openOrganiser(const std::vector<QELEdit>& edits) override { organiser = true, organised = edits; }
  void closeOrganiser() override { organiser = false; }
  void lookChanged() override { ++renders; }
};

// A small landscape-like picture, so that the session opens quickly.
fs::path writePhoto(const fs::path& file) {
  // The thumbnail test relies on these proportions: 96 by 72 is 4:3.
  img::Bitmap b = img::Bitmap::make(96, 72, img::PixelFormat::RGBA8);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      // No channel wraps around at this size: red ends at 60 + 2 * 95 = 250, green at 40 + 2 * 71
      // = 182 and blue at 200 - 95 = 105. A picture wider than 98 pixels would overflow red and
      // put a hard edge in the gradient.
      p[0] = std::uint8_t(60 + 2 * x), p[1] = std::uint8_t(40 + 2 * y), p[2] = std::uint8_t(200 - x), p[3] = 255;
    }
  // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile in
  // a function that returns a path.
  EXPECT_TRUE(img::writeImage(b, file, img::WriteFormat::PNG, img::Properties::object()));
  return file;
}

device::Screen phone() {
  device::Screen screen;
  screen.widthPoints = 375;
  screen.heightPoints = 812;
  screen.scale = screen.nativeScale = 2;
  return screen;
}

// One editing session with its edit actions, over its own settings store.
struct Editor {
  // The order of these members matters. They are built from top to bottom, and edits needs
  // presets, while session needs state, presets and edits. They are destroyed from bottom to top,
  // so the actions go first, while the session, edits and view they were given still exist.
  PipelineStateManager state;
  PresetManager presets;
  EditManager edits{presets, true};
  EditorSession session{state, presets, &edits};
  RecordingView view;
  // Null until open() succeeds, since the actions are made for a session that is already open.
  std::unique_ptr<EditActions> actions;

  // Returns false with actions still null when the session cannot open the file, so callers must
  // assert the result before using anything else here. The store is handed over by address, so it
  // has to outlive this object.
  bool open(const fs::path& file, prefs::PreferencesStore& store, EditSyncReporter& sync) {
    OpeningOptions options;
    options.screen = phone();
    options.store = &store;
    EditorSource source;
    source.file = file;
    if (!session.open(source, options)) return false;
    actions = std::make_unique<EditActions>(session, edits, EditDocumentContext{store, sync}, view);
    actions->showStrip();
    return true;
  }

  // Gives the session's own tool and not a copy, so a later read shows the value at that moment.
  // The name has to be one of the session's tools, because the lookup result is dereferenced
  // directly.
  QELTool& tool(const char* name) { return *toolNamed(&session.tools(), name); }
  // A change by hand, as the tool strip makes it.
  void slide(const char* name, int position) {
    // A fatal assertion in a helper leaves the helper alone; the calling test is marked as failed
    // but runs on.
    ASSERT_TRUE(session.setSliderPosition(name, position, false, nullptr));
    // Moving the slider is not enough: the look must also become the last applied edit, which is
    // what saving stores. The discard after it drops the strip's highlight without processing the
    // picture again.
    session.ConstructEditAndStoreAsLastAppliedEdit();
    actions->DiscardEditNoProcessing();
  }
  // Saves by the user's own route: a click on the new-edit entry at the front, then the name
  // dialog. The look must differ from the defaults beforehand, or the click gives a message and no
  // dialog. A new edit joins the end of the list, so the last entry is the one returned, as a
  // copy.
  QELEdit save(const std::string& name) {
    actions->editClicked(actions->entries().front());
    EXPECT_TRUE(view.dialogOpen);
    EXPECT_TRUE(actions->NewEditConfirm(name));
    return actions->entries().back();
  }
  // Skips the new-edit entry even if its name matches. The reference points into the current list,
  // so a test that changes the list afterwards should take a copy first, as the deletion test
  // does.
  const QELEdit& entry(const std::string& name) {
    for (const QELEdit& e : actions->entries())
      if (e.editName == name && !e.isPlusButton) return e;
    // With a reference as the result there is nothing to return for a missing name; the exception
    // ends the test and names the edit.
    throw std::runtime_error("no edit " + name);
  }
};

// GoogleTest builds a new fixture for each test, so no test sees the edits or reports of another.
class EditActionsTest : public testing::Test {
 protected:
  testing_support::TempDir dir;
  prefs::PreferencesStore store{dir / "preferences.json"};
  RecordingSync sync;
  // Declared last, so it is destroyed before the store and the sync recorder it works with, and
  // before the folder is removed.
  Editor editor;

  void SetUp() override {
    // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies can use
    // the editor without checking that it opened.
    if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
    ASSERT_TRUE(editor.open(writePhoto(dir / "photo.png"), store, sync)) << editor.session.error();
  }

  EditActions& actions() { return *editor.actions; }

  // The stored edits (after the new-edit entry) as name and order.
  std::vector<std::pair<std::string, std::int64_t>> stored() {
    // Reads and decodes the stored text instead of asking the actions for their list, so a change
    // that was made in memory but never written fails the test.
    const auto text = UserDefaultsManager::GetMyEdits(store);
    const auto document = text ? json::decode<QELEditCategoryContainer>(*text) : std::nullopt;
    std::vector<std::pair<std::string, std::int64_t>> out;
    // A marker and not an empty list: after the last edit is deleted the document still exists and
    // gives an empty result, which must not look the same as a document that was never written or
    // cannot be decoded.
    if (!document) return {{"<nothing stored>", -1}};
    // The new-edit entry sits at index 0 of the stored list too, which is why the saved edits are
    // numbered from 1.
    EXPECT_TRUE(document->qelEditCategories.at(0).qelEdits.at(0).isPlusButton);
    for (const QELEdit& e : document->qelEditCategories[0].qelEdits)
      if (!e.isPlusButton) out.emplace_back(e.editName, e.editOrder);
    return out;
  }
};

using Orders = std::vector<std::pair<std::string, std::int64_t>>;

}  // namespace

TEST(EditNameRules, TypingIsRefusedPastThirtyCharactersSixLinesOrAReturn) {
  // What is judged is the text after the change, with lengths in UTF-16 units: 30 present, 1
  // replaced and 1 typed gives 30 and passes, while the same with nothing replaced gives 31 and
  // does not. A return on its own is refused whatever the number of lines, though pasted text may
  // bring one in up to five lines.
  struct Case {
    std::u16string present;
    std::size_t replaced;
    std::u16string replacement;
    bool accepted;
  };
  // The round brackets matter: with braces the two values would be taken as a list of two
  // characters, not as thirty letters.
  const std::u16string thirty(30, u'a');
  const Case cases[] = {
      {u"", 0, u"Warm", true},
      {std::u16string(29, u'a'), 0, u"b", true},     // the 30th character
      {thirty, 0, u"b", false},                      // a 31st
      {thirty, 1, u"b", true},                       // replacing one keeps 30
      {u"", 0, std::u16string(31, u'x'), false},     // pasted, too long
      {u"Warm", 0, u"\n", false},                    // the return key
      {u"a\nb\nc\nd\ne", 0, u"f", true},             // still five lines
      {u"a\nb\nc\nd", 0, u"x\ny", true},             // a pasted fifth line
      {u"a\nb\nc\nd\ne", 0, u"x\ny", false},         // a pasted sixth line
      {u"a\nb\nc\nd\ne\nf", 0, u"g", false},          // six lines already (from a rename)
      {u"\U0001F600", 0, std::u16string(28, u'a'), true},  // an emoji counts two
      {u"\U0001F600", 0, std::u16string(29, u'a'), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shouldChangeText(c.present, c.replaced, c.replacement), c.accepted)
        << toUtf8(c.present) << " + " << toUtf8(c.replacement);

  EXPECT_EQ(editNameCounter(12), "12/30");
  EXPECT_EQ(GetCurrentCharCount(u"Golden"), 6u);
  // The counter adds nine for each line break and then the length of the last line; the letters of
  // earlier lines do not count. "Golden" and its break make 9, "hour" makes 4, so 13. After a
  // final break the last line is empty, and two breaks give 18.
  EXPECT_EQ(GetCurrentCharCount(u"Golden\nhour"), 4u + 9u);
  EXPECT_EQ(GetCurrentCharCount(u"a\nb\n"), 0u + 18u);
  EXPECT_FALSE(isUsableEditName(u" \n\t"));
  EXPECT_TRUE(isUsableEditName(u" x"));
}

TEST(EditNameRules, NamesFromFilesAreMadeToObeyTheRules) {
  struct Case {
    std::string given, repaired;
  };
  // Too long or too many lines is cut, not refused, and control characters are dropped while the
  // printable text after them stays. The limit counts UTF-16 units although the names are UTF-8:
  // 29 letters and an emoji make 31, and a cut at 30 would split the emoji, so it goes as a whole.
  // A name with nothing visible left gets the fixed one.
  const Case cases[] = {
      {"Harbour", "Harbour"},
      {std::string(40, 'a'), std::string(30, 'a')},
      {"a\nb\nc\nd\ne\nf\ng", "a\nb\nc\nd\ne"},
      {"tab\there\x1b[31m", "tabhere[31m"},
      {"line\xe2\x80\xa8sep", "linesep"},                       // U+2028
      {"bad \xff utf8", "bad \xef\xbf\xbd utf8"},                 // replaced, not dropped
      {std::string(29, 'a') + "\xf0\x9f\x98\x80", std::string(29, 'a')},  // no half emoji
      {"", "Imported edit"},
      {" \n ", "Imported edit"},
      {"end\n\n", "end"},
  };
  for (const Case& c : cases) EXPECT_EQ(repairedEditName(c.given), c.repaired) << c.given;
}

TEST_F(EditActionsTest, SavingNeedsAChangeAndANameThenStoresTheAppliedLook) {
  // All defaults: refused, nothing stored, nothing sent.
  actions().editClicked(actions().entries().front());
  // Comparing the whole list also proves that the message was given once and that no other came
  // with it.
  EXPECT_EQ(editor.view.messages, std::vector<std::string>{"You cannot save empty edit. Make some changes first"});
  EXPECT_FALSE(editor.view.dialogOpen);
  EXPECT_TRUE(editor.view.helper);

  editor.slide("FADE", 40);
  ASSERT_TRUE(editor.session.selectFilmNamed("Kiteday 100"));
  // The film is chosen directly on the session, without slide(), so the applied edit has to be
  // rebuilt here. Without this the saved edit would not be checked against a look that includes
  // the film.
  editor.session.ConstructEditAndStoreAsLastAppliedEdit();
  actions().editClicked(actions().entries().front());
  ASSERT_TRUE(editor.view.dialogOpen);
  EXPECT_FALSE(editor.view.renaming);
  EXPECT_FALSE(actions().NewEditConfirm("  \n "));  // no name: the dialog stays
  EXPECT_TRUE(sync.reports.empty());

  ASSERT_TRUE(actions().NewEditConfirm("Golden hour"));
  EXPECT_FALSE(editor.view.dialogOpen);
  EXPECT_FALSE(editor.view.helper);
  EXPECT_EQ(stored(), (Orders{{"Golden hour", 1}}));
  const QELEdit& saved = editor.entry("Golden hour");
  // Checked against the applied edit, the live tool and the session state in turn, so the saved
  // preset has to agree with all three.
  EXPECT_EQ(saved.qelPreset.lookupName, editor.edits.appliedEdit()->lookupName);
  EXPECT_TRUE(saved.qelPreset.isFadeNonDefault);
  EXPECT_EQ(saved.qelPreset.fade, editor.tool("FADE").currentValue);
  EXPECT_EQ(saved.qelPreset.dustTextureName, editor.state.dustTextureName);
  EXPECT_EQ(saved.editVersion, "2");
  // Exactly one: neither the refused click on the default look nor the confirmation with a blank
  // name was reported.
  ASSERT_EQ(sync.reports.size(), 1u);
  EXPECT_EQ(sync.reports[0].action, kEditCreated);
  EXPECT_EQ(sync.reports[0].edits.at(0).uuid, saved.uuid);
  // The strip shows it at its end, highlighted, as the last applied edit.
  EXPECT_EQ(editor.view.entries.size(), 2u);
  EXPECT_EQ(editor.view.selection.highlighted, saved.uuid);
  EXPECT_EQ(actions().selection().lastConfirmedEditUUID, saved.uuid);
  EXPECT_EQ(editor.view.scroll, StripScroll::End);

  // A second edit is numbered after it: the entries before it, the new-edit entry counted.
  editor.slide("VIGNETTE", 50);
  EXPECT_EQ(actions().selection().highlighted, "");  // a change by hand drops the selection
  editor.save("Dark corners");
  EXPECT_EQ(stored(), (Orders{{"Golden hour", 1}, {"Dark corners", 2}}));
}

TEST_F(EditActionsTest, TryingAnEdit_ShowsExactlyTheEdit_DiscardBringsTheLookBack_ApplyKeepsIt) {
  editor.slide("FADE", 40);
  // Held as a copy, so its values stay available for comparison while the list and the look
  // change.
  const QELEdit faded = editor.save("Faded");
  // The look now: another film and more contrast, but no fade.
  editor.slide("FADE", 0);
  editor.slide("CONTRAST", 30);
  ASSERT_TRUE(editor.session.selectFilmNamed("Kiteday 100"));
  editor.session.ConstructEditAndStoreAsLastAppliedEdit();
  // Contrast and film are noted before the edit is tried, so that the discard can be checked for
  // bringing back the very same values.
  const float contrast = editor.tool("CONTRAST").currentValue;
  const std::string film = *editor.state.currentLookupName;
  const int rendersBefore = editor.view.renders;

  actions().editClicked(faded);
  EXPECT_TRUE(actions().isPreviewing());
  EXPECT_TRUE(editor.view.controls);
  EXPECT_EQ(editor.view.flashed, "Faded");
  EXPECT_EQ(editor.view.selection.highlighted, faded.uuid);
  EXPECT_GT(editor.view.renders, rendersBefore);
  // Tools the edit left at their default are put back to it.
  EXPECT_EQ(editor.tool("CONTRAST").currentValue, editor.tool("CONTRAST").defaultValue);
  EXPECT_EQ(editor.tool("FADE").currentValue, faded.qelPreset.fade);
  // The faded edit was saved before any film was chosen, so trying it must also take the later
  // film off again and return to this lookup.
  EXPECT_EQ(editor.state.currentLookupName.value_or(""), "lookup.png");
  EXPECT_NE(editor.state.dustTextureName, "");

  actions().DiscardEdit();
  EXPECT_FALSE(actions().isPreviewing());
  EXPECT_FALSE(editor.view.controls);
  EXPECT_EQ(editor.tool("CONTRAST").currentValue, contrast);
  EXPECT_EQ(editor.tool("FADE").currentValue, editor.tool("FADE").defaultValue);
  EXPECT_EQ(editor.state.currentLookupName.value_or(""), film);
  EXPECT_EQ(editor.view.selection.highlighted, "");  // the last applied edit: none since the change by hand

  actions().editClicked(faded);
  actions().ApplyEdit();
  EXPECT_FALSE(actions().isPreviewing());
  EXPECT_FALSE(editor.view.controls);
  // Applying writes the look to two places, the applied edit and the preset kept before photo
  // sharing, and both must carry the fade of the edit.
  EXPECT_EQ(editor.edits.appliedEdit()->fade, faded.qelPreset.fade);
  EXPECT_EQ(editor.edits.appliedEdit()->dustTextureName, editor.state.dustTextureName);
  EXPECT_EQ(editor.presets.prePhotoSharingPreset->fade, faded.qelPreset.fade);
  EXPECT_EQ(actions().selection().lastConfirmedEditUUID, faded.uuid);
  EXPECT_EQ(*actions().GetHighlightedName(), "Faded");

  // Trying another and discarding it highlights the applied one again.
  editor.slide("GRAIN", 50);
  const QELEdit grainy = editor.save("Grainy");
  // Saving "Grainy" made it the last confirmed edit, so "Faded" is applied again first. Only then
  // does discarding "Grainy" have a different edit to go back to.
  actions().editClicked(faded);
  actions().ApplyEdit();
  actions().editClicked(grainy);
  actions().DiscardEdit();
  EXPECT_EQ(editor.view.selection.highlighted, faded.uuid);
  EXPECT_EQ(editor.tool("GRAIN").currentValue, editor.tool("GRAIN").defaultValue);
  // The two reports are those of the two saves.
  EXPECT_TRUE(sync.reports.size() == 2u);  // trying, applying and discarding change no list
}

TEST_F(EditActionsTest, RenameAndUpdateChangeTheStoredEditAndReportAnUpdate) {
  editor.slide("FADE", 40);
  const QELEdit edit = editor.save("Fadde");

  actions().menuItemChosen(EditMenuItem::Rename, edit);
  EXPECT_TRUE(editor.view.dialogOpen && editor.view.renaming);
  EXPECT_EQ(editor.view.dialogText, "Fadde");
  // The same confirmation serves new edits and renames; editBeingRenamed in the state tells them
  // apart. It must be cleared afterwards, or the next new edit would be taken for a rename.
  ASSERT_TRUE(actions().NewEditConfirm("Faded"));
  EXPECT_EQ(stored(), (Orders{{"Faded", 1}}));
  EXPECT_EQ(sync.reports.back().action, kEditUpdated);
  EXPECT_EQ(sync.reports.back().edits.at(0).editName, "Faded");
  EXPECT_FALSE(editor.state.editBeingRenamed);
  EXPECT_FALSE(actions().isRenamingEdit());

  // Update: asked first (mode 8); "Cancel" leaves the edit; "Update" takes the look now.
  editor.slide("VIGNETTE", 60);
  // The copy passed here was taken before the rename and still says "Fadde". The stored edit is
  // found by its identifier and keeps the name "Faded", so an old copy held by the menu does not
  // undo a rename.
  actions().menuItemChosen(EditMenuItem::Update, edit);
  EXPECT_EQ(editor.view.asked, 8);
  EXPECT_EQ(editor.state.feedbackMode, 8);
  ASSERT_TRUE(editor.state.editBeingUpdated);
  int mode = editor.state.feedbackMode;
  // Translates the second button of question 8 into an action. The update itself is run by the
  // call below.
  ASSERT_EQ(answerAlert(mode, 1), AlertAction::UpdateEdit);
  actions().UpdateEdit();
  EXPECT_FALSE(editor.state.editBeingUpdated);
  const QELEdit& updated = editor.entry("Faded");
  EXPECT_TRUE(updated.qelPreset.isVignetteNonDefault);
  EXPECT_EQ(updated.qelPreset.processVersion, "2");
  EXPECT_EQ(updated.uuid, edit.uuid);
  EXPECT_EQ(sync.reports.back().action, kEditUpdated);
  EXPECT_TRUE(sync.reports.back().edits.at(0).qelPreset.isVignetteNonDefault);
  EXPECT_EQ(editor.view.selection.highlighted, edit.uuid);
  // An update leaves the strip where it was, whereas saving a new edit scrolls to the end.
  EXPECT_EQ(editor.view.scroll, StripScroll::KeepOffset);
  const std::size_t reports = sync.reports.size();

  // A rename whose edit left the list meanwhile changes nothing and sends nothing.
  actions().renameEdit(updated);
  // The edit is deleted while its rename dialog is still open. The confirmation below still
  // succeeds, but it must neither bring the edit back nor create a new one called "Gone".
  editor.state.editBeingDeleted = updated;
  actions().DeleteEdit();
  ASSERT_TRUE(actions().NewEditConfirm("Gone"));
  EXPECT_EQ(stored(), Orders{});
  EXPECT_EQ(sync.reports.size(), reports + 1);  // the deletion only
  EXPECT_FALSE(editor.state.editBeingRenamed);
  EXPECT_TRUE(editor.view.helper);

  // Cancelling the dialog clears the rename too.
  editor.slide("FADE", 20);
  const QELEdit other = editor.save("Other");
  actions().renameEdit(other);
  actions().NewEditClose();
  EXPECT_FALSE(editor.state.editBeingRenamed);
  EXPECT_FALSE(editor.view.dialogOpen);
}

TEST_F(EditActionsTest, DeletingFollowsWhatTheStripHighlights) {
  // The highlight falls back in steps: an edit still being tried keeps it, otherwise the applied
  // edit gets it, otherwise none. With A applied and B tried, deleting B returns to A; with B both
  // applied and tried there is nothing to return to.
  struct Case {
    const char* name;
    const char* applied;  // the edit applied before, if any
    const char* tried;    // the edit being tried, if any
    const char* deleted;
    const char* highlightedAfter;
  };
  const Case cases[] = {
      {"the applied edit", "B", nullptr, "B", ""},
      {"the applied edit, tried again", "B", "B", "B", ""},
      {"the edit being tried", "A", "B", "B", "A"},
      {"another edit", "A", nullptr, "C", "A"},
      {"another edit while one is tried", "A", "C", "B", "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, store, recorder and editor, so the numbering and the report
    // count start afresh. They are declared before the editor so that they outlive it.
    testing_support::TempDir caseDir;
    prefs::PreferencesStore caseStore(caseDir / "preferences.json");
    RecordingSync caseSync;
    Editor e;
    ASSERT_TRUE(e.open(writePhoto(caseDir / "photo.png"), caseStore, caseSync));
    for (const char* name : {"A", "B", "C"}) {
      // Gives slider positions 10, 30 and 50: each differs from the default, so the save is
      // accepted, and from the others, so the looks can be told apart.
      e.slide("FADE", 10 + 20 * (name[0] - 'A'));
      e.save(name);
    }
    if (c.applied) {
      e.actions->editClicked(e.entry(c.applied));
      e.actions->ApplyEdit();
    }
    if (c.tried) e.actions->editClicked(e.entry(c.tried));
    // A copy, because the list entry is gone by the time its identifier is compared with the
    // report.
    const QELEdit deleted = e.entry(c.deleted);
    // The menu item just notes the edit and asks question 7; nothing leaves the list until
    // DeleteEdit is called.
    e.actions->menuItemChosen(EditMenuItem::Delete, deleted);
    EXPECT_EQ(e.view.asked, 7);
    EXPECT_EQ(e.state.feedbackMode, 7);
    e.actions->DeleteEdit();

    std::vector<std::string> left;
    std::int64_t order = 0;
    for (const QELEdit& entry : e.actions->entries())
      if (!entry.isPlusButton) {
        left.push_back(entry.editName);
        EXPECT_EQ(entry.editOrder, ++order);
      }
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(std::count(left.begin(), left.end(), c.deleted), 0);
    const std::string highlighted = e.view.selection.highlighted;
    // Turns the highlighted identifier into a name. The question mark stands for an identifier
    // without a name, such as that of a deleted edit, and matches none of the expected values.
    EXPECT_EQ(highlighted.empty() ? "" : e.actions->GetHighlightedName().value_or("?"), c.highlightedAfter);
    // A tried edit that was deleted is no longer being tried, and its look is gone.
    if (c.tried && std::string(c.tried) == c.deleted) {
      EXPECT_FALSE(e.actions->isPreviewing());
      EXPECT_FALSE(e.view.controls);
    }
    // The deletion is reported, and with an edit after it the new numbers too.
    const bool renumbers = std::string(c.deleted) != "C";
    // Guards the index below: the size is unsigned, so subtracting 2 from a smaller one would wrap
    // around.
    ASSERT_GE(caseSync.reports.size(), 2u);
    const auto& deletion = caseSync.reports[caseSync.reports.size() - (renumbers ? 2 : 1)];
    EXPECT_EQ(deletion.action, kEditDeleted);
    EXPECT_EQ(deletion.edits.at(0).uuid, deleted.uuid);
    if (renumbers) {
      EXPECT_EQ(caseSync.reports.back().action, kEditsReordered);
      // The second report holds every edit that is left, not just those whose number changed:
      // after B is deleted, A keeps 1 and C moves from 3 to 2, and both are sent.
      ASSERT_EQ(caseSync.reports.back().edits.size(), 2u);
      EXPECT_EQ(caseSync.reports.back().edits[1].editOrder, 2);
    }
    EXPECT_FALSE(e.state.editBeingDeleted);
  }
}

TEST_F(EditActionsTest, OrganisingRenumbersInDisplayOrderWithTheNewEditEntryFirst) {
  std::vector<QELEdit> saved;
  for (const char* name : {"A", "B", "C"}) {
    editor.slide("FADE", 10 + 20 * (name[0] - 'A'));
    saved.push_back(editor.save(name));
  }
  actions().menuItemChosen(EditMenuItem::Organise, saved[1]);
  ASSERT_TRUE(editor.view.organiser);
  ASSERT_EQ(editor.view.organised.size(), 3u);  // without the new-edit entry
  EXPECT_FALSE(editor.view.organised[0].isPlusButton);

  // The new order is given as identifiers without the new-edit entry, which the actions keep at
  // the front themselves. The first identifier gets number 1, so C goes from 3 to 1.
  actions().editsArrayRearranged({saved[2].uuid, saved[0].uuid, saved[1].uuid});
  EXPECT_FALSE(editor.view.organiser);
  EXPECT_EQ(stored(), (Orders{{"C", 1}, {"A", 2}, {"B", 3}}));
  EXPECT_TRUE(actions().entries().front().isPlusButton);
  EXPECT_EQ(editor.view.entries.at(1).editName, "C");
  const auto& unit = sync.reports.back();
  EXPECT_EQ(unit.action, kEditsReordered);
  ASSERT_EQ(unit.edits.size(), 3u);
  EXPECT_EQ(unit.edits[0].editName, "C");
  EXPECT_EQ(unit.edits[0].editOrder, 1);
  EXPECT_EQ(unit.edits[2].editOrder, 3);
  EXPECT_EQ(editor.view.selection.highlighted, saved[2].uuid);  // the last saved stays highlighted

  // Closing the organiser changes nothing.
  const std::size_t reports = sync.reports.size();
  actions().organiseEdits();
  actions().editsTableClose();
  EXPECT_FALSE(editor.view.organiser);
  EXPECT_EQ(sync.reports.size(), reports);
}

TEST_F(EditActionsTest, EditFilesCarryTheChosenEditsAndAnythingElseIsRefusedWithoutAChange) {
  for (const char* name : {"A", "B", "C"}) {
    editor.slide("FADE", 10 + 20 * (name[0] - 'A'));
    editor.save(name);
  }
  const fs::path file = dir / "looks.json";
  // An export answers with a message for the user; an empty string means that it succeeded.
  EXPECT_EQ(actions().exportEdits({}, file), "Choose the edits to export first.");
  // Chosen as C then A on purpose: the file must follow the order of the list, not that of the
  // choice.
  ASSERT_EQ(actions().exportEdits({editor.entry("C").uuid, editor.entry("A").uuid}, file), "");
  // The file is an edit document: the new-edit entry, then the chosen edits in list order.
  const auto written = json::decode<QELEditCategoryContainer>(*foundation::readFile(file));
  ASSERT_TRUE(written);
  const auto& inFile = written->qelEditCategories.at(0).qelEdits;
  ASSERT_EQ(inFile.size(), 3u);
  EXPECT_TRUE(inFile[0].isPlusButton);
  EXPECT_EQ(inFile[1].editName, "A");
  EXPECT_EQ(inFile[2].editName, "C");

  // Into another installation's list, then once more: the second time adds nothing.
  testing_support::TempDir other;
  prefs::PreferencesStore otherStore(other / "preferences.json");
  RecordingSync otherSync;
  Editor second;
  ASSERT_TRUE(second.open(writePhoto(other / "photo.png"), otherStore, otherSync));
  auto result = second.actions->importEdits(file);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.added, 2u);
  ASSERT_EQ(second.actions->savedEdits().size(), 2u);
  EXPECT_EQ(second.actions->savedEdits()[1].editName, "C");
  EXPECT_NE(second.actions->savedEdits()[1].uuid, editor.entry("C").uuid);  // a new edit of its own
  EXPECT_EQ(second.actions->savedEdits()[1].editOrder, 2);
  EXPECT_EQ(second.actions->savedEdits()[1].qelPreset.fade, editor.entry("C").qelPreset.fade);
  // Each imported edit is reported as created in a report of its own, so two edits make two
  // reports, and the repeated import below must leave that number alone.
  ASSERT_EQ(otherSync.reports.size(), 2u);
  EXPECT_EQ(otherSync.reports[0].action, kEditCreated);
  EXPECT_FALSE(second.view.helper);
  result = second.actions->importEdits(file);
  EXPECT_EQ(result.added, 0u);
  EXPECT_EQ(result.alreadyThere, 2u);
  EXPECT_EQ(otherSync.reports.size(), 2u);

  // Files that are not edit documents: a clear reason, and the list as it was.
  const std::string before = *UserDefaultsManager::GetMyEdits(store);
  struct Bad {
    const char* name;
    std::string text;
    const char* says;
  };
  // Each file fails at a later point than plain parsing or at a different one: no JSON, a category
  // without its edits, no category, nothing but a new-edit entry, and one byte more than the size
  // limit.
  const Bad bad[] = {
      {"notes.json", "shopping list", "is not an Orvane edit file (not valid JSON)"},
      {"other.json", R"({"qelEditCategories": [{"editCategory": 0, "name": "x"}]})", "is not an Orvane edit file"},
      {"empty.json", R"({"qelEditCategories": []})", "it has no category"},
      {"plus.json", "{\"qelEditCategories\": [{\"editCategory\": 0, \"name\": \"x\", \"qelEdits\": [" +
                        json::encode(actions().entries().front()) + "]}]}",
       "holds no edits"},
      {"big.json", std::string(kEditFileMaxBytes + 1, ' '), "is too large"},
  };
  for (const Bad& b : bad) {
    testing_support::writeText(dir / b.name, b.text);
    const auto refused = actions().importEdits(dir / b.name);
    // The message has to give both the reason and the name of the file, so that the user knows
    // which file was refused and why.
    EXPECT_NE(refused.error.find(b.says), std::string::npos) << b.name << ": " << refused.error;
    EXPECT_NE(refused.error.find(b.name), std::string::npos) << refused.error;
    EXPECT_EQ(refused.added, 0u);
  }
  EXPECT_NE(actions().importEdits(dir / "missing.json").error, "");
  EXPECT_NE(actions().importEdits(dir.path()).error, "");
  EXPECT_EQ(*UserDefaultsManager::GetMyEdits(store), before);
  // Three saves made three reports; neither the export nor any refused import added one.
  EXPECT_EQ(sync.reports.size(), 3u);
}

TEST(EditImport, EveryImportedEditIsNewAndNamedByTheRules) {
  const auto edit = [](std::string uuid, std::string name, float fade) {
    QELEdit e;
    e.uuid = std::move(uuid);
    e.editName = std::move(name);
    e.qelPreset = makeEmptyPreset(false);
    e.qelPreset.fade = fade;
    e.editVersion = "1";
    return e;
  };
  const std::string a = "6F1C2B7E-3D4A-4E8B-9C0D-1A2B3C4D5E60";
  QELEdit plus = edit("0B9E7A52-8C31-4F6D-A2E4-5D7C9B1E3F80", "NEW", 0);
  plus.isPlusButton = true;
  const std::vector<QELEdit> list{plus, edit(a, "Warm", 10)};
  QELEdit handedAsPlus = edit(a, "Plus", 5);
  handedAsPlus.isPlusButton = true;  // a second new-edit entry is not taken as one
  // Edits are compared by name and look, not by identifier. "Warm" with fade 10 is already in the
  // list although its identifier differs, while "Warm" with fade 30 is new although its identifier
  // is the same. The second long name repeats the one before it in the file. That makes two
  // already there and four added, the last of them the supposed new-edit entry as an ordinary
  // edit.
  const EditImport import = prepareEditImport(
      {edit("11111111-0000-4000-8000-000000000001", "Warm", 10),  // in the list already (another identifier)
       edit(a, "Warm", 30),                                       // the list's identifier, another look
       edit(a, std::string(50, 'x'), 20),                         // a name too long
       edit("", std::string(50, 'x'), 20),                        // the same again in the file
       edit("../../etc/passwd", "Path", 2), handedAsPlus},
      list);
  EXPECT_EQ(import.alreadyThere, 2u);
  ASSERT_EQ(import.added.size(), 4u);
  EXPECT_EQ(import.added[1].editName, std::string(30, 'x'));
  // Starts with the identifier already in the list, so an imported edit that kept it would fail
  // the insertion just like two imports sharing one.
  std::set<std::string> uuids{a};
  for (const QELEdit& e : import.added) {
    EXPECT_EQ(e.uuid.size(), 36u);
    EXPECT_TRUE(uuids.insert(e.uuid).second) << "an identifier is taken twice: " << e.uuid;
    EXPECT_FALSE(e.isPlusButton);
    EXPECT_EQ(e.editVersion, "2");
  }
}

TEST(EditsInRawSessions, ASavedEditIsOrdinaryAndIsTriedInThePhotosOwnWhiteBalance) {
  const auto raw = testing_support::testMedia("IMG_5952.CR2");
  if (!raw) GTEST_SKIP() << testing_support::missingTestMedia("IMG_5952.CR2");
  if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
  testing_support::TempDir dir;
  prefs::PreferencesStore store(dir / "preferences.json");
  RecordingSync sync;
  Editor e;
  ASSERT_TRUE(e.open(*raw, store, sync)) << e.session.error();
  ASSERT_TRUE(e.session.isRawMode());
  // These belong to the photo and are known once it is open; they are noted now to compare with
  // the values after the edit is tried.
  const float asShotWarmth = e.presets.preWarmthRawDefault, asShotTint = e.presets.preTintRawDefault;

  e.slide("FADE", 40);
  const float rawFade = e.tool("FADE").rawCurrentValue;
  // Copied before saving, because the save converts the applied edit from RAW to ordinary units.
  QELPreset before = *e.edits.appliedEdit();
  ASSERT_TRUE(PresetConversionManager().IsRawPreset(before));
  const QELEdit saved = e.save("Raw fade");
  // Stored in ordinary units, the applied look converted with it; the warmth at its
  // ordinary default, as the photo's own white balance was not changed.
  QELPreset stored = saved.qelPreset;
  EXPECT_FALSE(PresetConversionManager().IsRawPreset(stored));
  EXPECT_EQ(stored.prewarmth, e.tool("PRE-WARMTH").defaultValue);
  QELPreset applied = *e.edits.appliedEdit();
  EXPECT_FALSE(PresetConversionManager().IsRawPreset(applied));

  // Tried again: back in RAW units, with this photo's as-shot warmth and tint.
  e.actions->editClicked(saved);
  QELPreset tried = *e.edits.previewEdit;
  EXPECT_TRUE(PresetConversionManager().IsRawPreset(tried));
  EXPECT_FLOAT_EQ(tried.prewarmth, asShotWarmth);
  EXPECT_FLOAT_EQ(tried.pretint, asShotTint);
  EXPECT_FLOAT_EQ(e.tool("PRE-WARMTH").rawCurrentValue, asShotWarmth);
  // The fade has gone from RAW to ordinary units and back, so a thousandth of the tool's RAW range
  // is allowed for rounding.
  EXPECT_NEAR(e.tool("FADE").rawCurrentValue, rawFade, 1e-3f * (e.tool("FADE").rawMaxValue - e.tool("FADE").rawMinValue));
}

TEST_F(EditActionsTest, ThumbnailsShowEachLookWithoutTouchingTheEditor) {
  editor.slide("FADE", 80);
  const QELEdit faded = editor.save("Faded");
  // Fade goes back to zero before the film is chosen, so that one edit has only the fade and the
  // other only the film, and their thumbnails have to differ.
  editor.slide("FADE", 0);
  ASSERT_TRUE(editor.session.selectFilmNamed("Kiteday 100"));
  editor.session.ConstructEditAndStoreAsLastAppliedEdit();
  const QELEdit film = editor.save("Film");
  const std::string editorFilm = *editor.state.currentLookupName;
  const float editorFade = editor.tool("FADE").currentValue;

  // The renderer delivers from its own thread, so the callback takes this lock before it writes to
  // the map.
  std::mutex mutex;
  std::map<std::string, std::pair<std::string, img::Bitmap>> delivered;
  {
    // The inner block ends the renderer before the results are examined, and the map and mutex its
    // callback refers to are declared outside, so they outlive it. The 40 is the limit for the
    // longer side.
    EditThumbnailRenderer renderer(editor.session.tools(), editor.session.films(), 40,
                                   [&](const std::string& uuid, const std::string& key, img::Bitmap b) {
                                     std::lock_guard lock(mutex);
                                     delivered[uuid] = {key, std::move(b)};
                                   });
    renderer.render(faded);  // no picture yet: nothing to show
    renderer.waitUntilIdle();
    EXPECT_TRUE(delivered.empty());
    // The picture is passed as a function that the renderer calls when it needs one. The image is
    // captured as the lambda is made, so the renderer does not reach into the editor's state.
    renderer.setPicture([picture = editor.state.unprocessedImage] { return picture; });
    // The key passed in comes back with the thumbnail, which lets a receiver tell which look of an
    // edit was drawn.
    for (const QELEdit& e : {faded, film}) renderer.render(e, EditThumbnailRenderer::lookKey(e.qelPreset));
    renderer.waitUntilIdle();
  }
  ASSERT_EQ(delivered.size(), 2u);
  const img::Bitmap& a = delivered[faded.uuid].second;
  const img::Bitmap& b = delivered[film.uuid].second;
  EXPECT_LE(a.width(), 40);  // the longer side, in the photo's proportions
  EXPECT_GE(a.width(), 38);
  // The 96 by 72 photo fits 40 as 40 by 30; the tolerance allows for sides rounded to whole
  // pixels.
  EXPECT_NEAR(double(a.width()) / a.height(), 4.0 / 3.0, 0.1);
  EXPECT_EQ(delivered[faded.uuid].first, EditThumbnailRenderer::lookKey(faded.qelPreset));
  // Averages the absolute difference over all channel bytes. For 40 by 30 pixels that is 4800
  // bytes, so the sum must pass 9600. Both thumbnails come from one picture at one limit, which is
  // why the loop can use the size of the first for both.
  double difference = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < 4 * a.width(); ++x) difference += std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
  EXPECT_GT(difference / (a.width() * a.height() * 4), 2.0) << "the two looks drew the same thumbnail";
  // The editor's own state is untouched.
  EXPECT_EQ(*editor.state.currentLookupName, editorFilm);
  EXPECT_EQ(editor.tool("FADE").currentValue, editorFade);
}

TEST(EditThumbnails, AMoviesFirstFrameTakesTheLookToo) {
  const auto movie = testing_support::testMedia("VID_20191220_170832.mp4");
  if (!movie) GTEST_SKIP() << testing_support::missingTestMedia("VID_20191220_170832.mp4");
  if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
  std::optional<QELToolContainer> tools;
  std::optional<QELFilmCategoryContainer> films;
  // There is no session here, so the tools and films are loaded directly; the renderer needs
  // nothing else of the editor.
  ASSERT_EQ(deserialiseTools(tools, true, false), DocumentLoad::Replaced);
  ASSERT_EQ(deserialiseFilmContainer(films), DocumentLoad::Replaced);
  QELEdit edit;
  edit.uuid = "movie";
  edit.qelPreset = makeEmptyPreset(false);
  // The preset is filled in by hand, so the mark that fade differs from its default has to be set
  // along with the value.
  edit.qelPreset.fade = 60, edit.qelPreset.isFadeNonDefault = true;
  std::optional<img::Bitmap> thumbnail;
  // No lock is needed in this callback, as the result is not read until waitUntilIdle() has
  // returned.
  EditThumbnailRenderer renderer(*tools, *films, 64, [&](const std::string&, const std::string&, img::Bitmap b) {
    thumbnail = std::move(b);
  });
  // As the editor hands a movie's picture over: its first frame, decoded on the
  // thumbnails' thread (pixel buffers come blue first).
  renderer.setPicture([file = *movie] {
    const auto asset = media::Asset::open(file);
    const auto frame = asset ? media::copyFrameAtTime(*asset, 0) : std::nullopt;
    // A movie that cannot be opened or decoded gives an empty bitmap in place of a frame.
    return frame ? *frame : img::Bitmap();
  });
  renderer.render(edit);
  renderer.waitUntilIdle();
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(std::max(thumbnail->width(), thumbnail->height()), 64);
  // The frame arrives blue first, so this checks that the thumbnail has been put into the usual
  // red-first order.
  EXPECT_EQ(thumbnail->format(), img::PixelFormat::RGBA8);
}
