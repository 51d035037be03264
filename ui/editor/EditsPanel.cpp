/*
 * Builds the edits panel and serves as the view of the edit actions: input on the strip, header,
 * dialogs and menu goes to `actions_`, and the actions call back into the overrides here to change
 * what is shown. The factory's entry list ties the two together: button `index` of the strip
 * stands for entry `index`, and a rebuild replaces both. Thumbnails take a path of their own:
 * refreshThumbnails asks the renderer, the answer comes back as a queued call to thumbnailArrived,
 * and `waiting_` decides whether it still counts. Each hook is optional and is tested before it is
 * called.
 */
#include "ui/editor/EditsPanel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVariantAnimation>
#include <cstring>

#include "ui/editor/EditButtonFactory.h"
#include "ui/editor/EditMenu.h"
#include "ui/editor/EditNameDialog.h"
#include "ui/editor/EditOrganiser.h"
#include "ui/editor/StripArtwork.h"
#include "ui/kit/AnimationTime.h"
#include "ui/kit/ButtonStrip.h"
#include "ui/kit/CategoryCarousel.h"
#include "ui/kit/PanelLook.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr int kConfirmationFadeMs = 200;
// Both the right block's layout and the width sum in setLayoutKind use this, so the measured room
// matches what the two file buttons really take.
constexpr int kBlockSpacing = 6;
constexpr const char* kHint = "Click + to keep the current look as an edit";

// The header's controls: quiet outlined pills on the panel, the one that applies on the
// active colour.
QPushButton* makeControl(QWidget* parent, const char* name, const QString& text, const QString& accessible,
                         bool primary = false) {
  const ThemeColours& c = themeColours();
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAccessibleName(accessible);
  b->setToolTip(accessible);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(qtFont("SourceSansPro-Regular", 14));
  const QString face = primary ? QString("color: %1; background: %2; border: 1px solid %2;").arg(cssColour(c.onActive), cssColour(c.active))
                               : QString("color: %1; background: transparent; border: 1px solid %2;").arg(cssColour(c.ink), cssColour(c.hairline));
  // A quiet control shows hover and keyboard focus by its border taking the active colour. Being
  // pressed darkens the primary control's own face, while a quiet one, having no face, is filled
  // with the hairline colour.
  b->setStyleSheet(QString("QPushButton { %1 border-radius: 13px; padding: 3px 12px; }"
                           "QPushButton:hover { border-color: %2; } QPushButton:focus { border-color: %2; }"
                           "QPushButton:pressed { background: %3; }"
                           "QPushButton:disabled { color: %4; }")
                       .arg(face, cssColour(c.active), cssColour(primary ? c.active.darker(115) : c.hairline),
                            cssColour(c.faintInk)));
  return b;
}

QImage toImage(const img::Bitmap& bitmap) {
  // The format is four bytes per pixel in the order red, green, blue, alpha, and the bitmap's rows
  // must hold the same. Rows are copied one at a time because the two row strides may differ: at a
  // width of 100 pixels, each row copies 400 bytes. The image owns its pixels, so it can outlive
  // the bitmap.
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGBA8888);
  for (int y = 0; y < bitmap.height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.row(y), std::size_t(bitmap.width()) * 4);
  return image;
}

}  // namespace

EditsPanel::EditsPanel(EditorSession& session, EditManager& edits, EditDocumentContext context, QWidget* page,
                       EditsPanelHooks hooks, QWidget* parent)
    : QWidget(parent), session_(session), hooks_(std::move(hooks)) {
  setObjectName("editsPanel");
  // The actions receive the panel as their view while its widgets do not exist yet, so they are
  // first asked to show the strip at the very end of the constructor.
  actions_ = std::make_unique<EditActions>(session, edits, context, *this);

  // The edits' carousel holds one title and does not turn.
  carousel_ = new CategoryCarousel(this);
  carousel_->setObjectName("EditsCategoryScrollView");
  carousel_->setAccessibleName("My edits");
  carousel_->setId("EditsCategoryScrollView");
  carousel_->setCategoriesArray({"MY EDITS"});
  carousel_->setScrollBehaviourTo(false);
  // With a single title there is nothing to turn, so the keyboard does not stop here.
  carousel_->setFocusPolicy(Qt::NoFocus);
  discard_ = makeControl(this, "EditCloseButton", QStringLiteral("\u2715  Discard"), "Discard the edit being tried");
  apply_ = makeControl(this, "EditConfirmButton", QStringLiteral("\u2713  Apply"), "Apply the edit being tried", true);
  import_ = makeControl(this, "importEditsButton", "Import\u2026", "Import edits from a file");
  export_ = makeControl(this, "exportEditsButton", "Export\u2026", "Export all edits to a file");
  discardEffect_ = new QGraphicsOpacityEffect(discard_);
  applyEffect_ = new QGraphicsOpacityEffect(apply_);
  discard_->setGraphicsEffect(discardEffect_);
  apply_->setGraphicsEffect(applyEffect_);
  confirmationFade_ = new QVariantAnimation(this);
  confirmationFade_->setDuration(kConfirmationFadeMs);
  // One animation drives both buttons: each step passes through setConfirmationAlpha, which also
  // swaps the visible buttons and tells the screen.
  connect(confirmationFade_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setConfirmationAlpha(v.toDouble()); });

  // The title in the middle of the panel, as the other panels' titles are: the controls
  // stand in two blocks of one width on either side of it.
  auto* headerRow = new QWidget(this);
  headerRow->setFixedHeight(kPanelTitleHeight);
  leftBlock_ = new QWidget(headerRow);
  rightBlock_ = new QWidget(headerRow);
  auto* left = new QHBoxLayout(leftBlock_);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(discard_);
  left->addStretch();
  auto* right = new QHBoxLayout(rightBlock_);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(kBlockSpacing);
  right->addStretch();
  // The file buttons can share this block with apply because setConfirmationAlpha shows either
  // them or the confirmation buttons, not both.
  right->addWidget(import_);
  right->addWidget(export_);
  right->addWidget(apply_);
  auto* header = new QHBoxLayout(headerRow);
  header->setContentsMargins(8, 0, 8, 0);
  header->addWidget(leftBlock_);
  header->addWidget(carousel_, 1);
  header->addWidget(rightBlock_);

  factory_ = std::make_unique<EditButtonFactory>();
  strip_ = new ButtonStrip(this);
  strip_->setObjectName("editsScrollView");
  strip_->setAccessibleName("My edits: Left and Right choose an edit, Enter tries it, the menu key opens its menu");
  // Brings the strip's keyboard requests for a menu to eventFilter.
  strip_->installEventFilter(this);
  helper_ = new QLabel(kHint, strip_);
  helper_->setObjectName("helperMessageView");
  helper_->setFont(qtFont("SourceSansPro-Regular", 13));
  applyPanelLook(*helper_, true);
  helper_->setWordWrap(true);
  helper_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  // Leaves the width of one button and 12 pixels more free at the left, so the hint stands beside
  // the new-edit entry of a list without edits.
  helper_->setGeometry(EditButtonFactory::kButtonWidth + 12, 0, 360, EditButtonFactory::kButtonHeight);
  // The hint lies on top of the strip, so clicks and drags on it must reach the strip beneath.
  helper_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* column = new QVBoxLayout(this);
  setUpPanelColumn(*column);
  column->addWidget(headerRow);
  column->addWidget(strip_);

  // Both are children of the page, not of this panel, so they can lie over the whole screen. Their
  // connections below name the panel as receiver and end with it.
  nameDialog_ = new EditNameDialog(page);
  organiser_ = new EditOrganiser(page);

  connect(strip_, &ButtonStrip::buttonClicked, this, &EditsPanel::entryTapped);
  // The pressed position is dropped because showMenu places the menu by the button.
  connect(strip_, &ButtonStrip::buttonLongPressed, this, [this](int index, const QPoint&) { showMenu(index); });
  connect(apply_, &QPushButton::clicked, this, [this] { actions_->ApplyEdit(); });
  connect(discard_, &QPushButton::clicked, this, [this] { actions_->DiscardEdit(); });
  connect(import_, &QPushButton::clicked, this, &EditsPanel::importEdits);
  connect(export_, &QPushButton::clicked, this, [this] {
    // Collected at the click, so the export takes the list as it is then, in its current order.
    std::vector<std::string> all;
    for (const QELEdit& e : actions_->savedEdits()) all.push_back(e.uuid);
    exportEdits(all);
  });
  connect(nameDialog_, &EditNameDialog::confirmed, this, [this](const QString& name) {
    // A refused name only beeps; nothing here closes the dialog, as closing is asked for through
    // closeNameDialog.
    if (!actions_->NewEditConfirm(name.toStdString())) QApplication::beep();
  });
  connect(nameDialog_, &EditNameDialog::cancelled, this, [this] { actions_->NewEditClose(); });
  connect(organiser_, &EditOrganiser::rearranged, this,
          [this](const std::vector<std::string>& order) { actions_->editsArrayRearranged(order); });
  connect(organiser_, &EditOrganiser::closed, this, [this] { actions_->editsTableClose(); });
  // The organiser names an edit by its uuid only. The lookup returns a copy, which stays valid
  // while a rename or deletion changes the list, and nothing when the edit is gone, in which case
  // the request is ignored.
  const auto savedEdit = [this](const std::string& uuid) -> std::optional<QELEdit> {
    for (const QELEdit& e : actions_->savedEdits())
      if (e.uuid == uuid) return e;
    return std::nullopt;
  };
  connect(organiser_, &EditOrganiser::renameRequested, this, [this, savedEdit](const std::string& uuid) {
    if (const auto edit = savedEdit(uuid)) actions_->renameEdit(*edit);
  });
  connect(organiser_, &EditOrganiser::deleteRequested, this, [this, savedEdit](const std::string& uuid) {
    if (const auto edit = savedEdit(uuid)) actions_->deleteEdit(*edit);
  });
  connect(organiser_, &EditOrganiser::exportRequested, this, &EditsPanel::exportEdits);

  // From here on everything made above is needed: setLayoutKind measures the buttons and rebuilds
  // the strip, which in turn asks the organiser whether it is open. The confirmationAlpha hook, if
  // set, is already called with 0 before the constructor returns.
  setConfirmationAlpha(0);
  setLayoutKind(LayoutKind::Phone);
  actions_->showStrip();
}

// The renderer's callback holds a plain pointer to the panel, so the renderer goes first, while
// the panel is still whole. Calls already queued for the panel are discarded by Qt along with it.
EditsPanel::~EditsPanel() {
  // No thumbnail arrives once the panel is going.
  renderer_.reset();
}

void EditsPanel::setLayoutKind(LayoutKind kind) {
  // Stored before the rebuild at the end, which picks the title size from it.
  layout_ = kind;
  const bool compact = kind == LayoutKind::Phone;
  applyPanelLook(*carousel_, compact);
  // A narrow window has room for the controls' signs only; their names stay their
  // accessible names and tooltips.
  discard_->setText(compact ? QStringLiteral("\u2715") : QStringLiteral("\u2715  Discard"));
  apply_->setText(compact ? QStringLiteral("\u2713") : QStringLiteral("\u2713  Apply"));
  import_->setText(compact ? QString() : QStringLiteral("Import\u2026"));
  export_->setText(compact ? QString() : QStringLiteral("Export\u2026"));
  const qreal ratio = devicePixelRatioF();
  for (auto [button, drawing] : {std::pair{import_, "edits-import"}, std::pair{export_, "edits-export"}}) {
    button->setIcon(compact ? tintedArtworkIcon(drawing, 16, themeColours().ink, ratio) : QIcon());
    button->setIconSize({16, 16});
  }
  // Measured after the texts and icons are set, since the size hints depend on them. The larger
  // group counts, not the sum, because the groups are not shown together: with discard 90, apply
  // 80, import 70 and export 72 wide, the room is max(90, 80, 70 + 6 + 72) = 148. Giving both
  // blocks that width keeps the title centred.
  const int room = std::max({discard_->sizeHint().width(), apply_->sizeHint().width(),
                             import_->sizeHint().width() + kBlockSpacing + export_->sizeHint().width()});
  leftBlock_->setFixedWidth(room);
  rightBlock_->setFixedWidth(room);
  // The title size depends on the layout, so the buttons are made again, with the same selection
  // and scroll position.
  editStripRebuilt(actions_->entries(), actions_->selection(), StripScroll::KeepOffset);
}

// An index outside the list throws std::out_of_range, so the callers here test it first. The
// reference points into the factory's list, which the next rebuild replaces; whoever needs the
// entry later takes a copy.
const QELEdit& EditsPanel::entryAt(int index) const { return factory_->entries().at(std::size_t(index)); }

// Gives the button index of a saved edit, or -1 if the strip has none with this uuid. The new-edit
// entry is skipped and so is never found.
int EditsPanel::indexOf(const std::string& uuid) const {
  const auto& entries = factory_->entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].isPlusButton && entries[i].uuid == uuid) return int(i);
  return -1;
}

void EditsPanel::entryTapped(int index) {
  if (index < 0 || index >= int(factory_->entries().size())) return;
  // A copy, because the strip may be rebuilt before the scroll ends and the index could then mean
  // another edit.
  const QELEdit entry = entryAt(index);
  if (entry.isPlusButton) return actions_->editClicked(entry);
  // As a film is taken: the tapped edit is selected, the strip scrolls it towards the
  // middle, and the edit is tried when the scroll ends.
  strip_->selectOnly(index);
  // The panel may be deleted while the strip is still scrolling; the guarded pointer then reads
  // null and the tap is dropped.
  const QPointer<EditsPanel> self(this);
  strip_->afterScrollFeed([self, entry] {
    if (self) self->actions_->editClicked(entry);
  });
}

// ---------------------------------------------------------------------------------------
// What the edit actions show.

void EditsPanel::editStripRebuilt(const std::vector<QELEdit>& entries, const EditStripSelection& selection,
                                  StripScroll scroll) {
  // Phone strips take 12-pixel titles, tablet strips 11, as the strips' tables give them.
  const double offset = strip_->contentOffset();
  factory_->setEntries(entries);
  factory_->setFontPixels(layout_ == LayoutKind::Phone ? 12 : 11);
  strip_->rebuild(*factory_, int(entries.size()));
  strip_->selectOnly(indexOf(selection.highlighted));
  if (scroll == StripScroll::End) strip_->scrollToEnd();
  if (scroll == StripScroll::KeepOffset) strip_->setContentOffset(offset);
  // Without a highlighted edit the keyboard cursor is left alone.
  if (const int highlighted = indexOf(selection.highlighted); highlighted >= 0) strip_->setKeyboardIndex(highlighted);
  // The new-edit entry counts as one, so a size of 1 means nothing to export and 2 means one saved
  // edit.
  export_->setEnabled(entries.size() > 1);
  if (organiser_->isOpen()) organiser_->follow(actions_->savedEdits());
  // The buttons are new: this gives them the thumbnails already kept and asks for those of new or
  // changed looks.
  refreshThumbnails();
}

void EditsPanel::editSelectionChanged(const EditStripSelection& selection, bool scrollToEnd) {
  const int index = indexOf(selection.highlighted);
  strip_->selectOnly(index);
  // Nothing is animated when the edit is not on the strip or all buttons fit without scrolling.
  if (scrollToEnd && index >= 0 && strip_->maximumContentOffset() > 0)
    strip_->animateContentOffset(strip_->maximumContentOffset(), kitDuration(ButtonStrip::kScrollFeedMs));
}

void EditsPanel::showEditConfirmationControls(bool shown) {
  if (hooks_.previewing) hooks_.previewing(shown);
  confirmationFade_->stop();
  const double to = shown ? 1 : 0;
  const int duration = kitDuration(kConfirmationFadeMs);
  if (duration <= 0) return setConfirmationAlpha(to);
  confirmationFade_->setDuration(duration);
  // The fade starts from the present opacity, not from 0 or 1, so that reversing it halfway does
  // not jump: discarding at 0.4 runs from 0.4 to 0.
  confirmationFade_->setStartValue(applyEffect_->opacity());
  confirmationFade_->setEndValue(to);
  confirmationFade_->start();
}

void EditsPanel::setConfirmationAlpha(double alpha) {
  discardEffect_->setOpacity(alpha);
  applyEffect_->setOpacity(alpha);
  // Anything above 0 counts as shown. The confirmation buttons therefore appear as a fade in
  // begins to rise, and the file buttons return only when a fade out has reached 0.
  const bool shown = alpha > 0;
  // While an edit is tried, the files wait. What goes is hidden before what comes is
  // shown, so that the header never asks for the room of both.
  QWidget* files[] = {import_, export_};
  QWidget* controls[] = {discard_, apply_};
  for (QWidget* w : shown ? files : controls) w->hide();
  for (QWidget* w : shown ? controls : files) w->show();
  if (hooks_.confirmationAlpha) hooks_.confirmationAlpha(alpha);
}

void EditsPanel::flashEditName(const std::string& name) {
  if (hooks_.flashName) hooks_.flashName(QString::fromStdString(name));
}

void EditsPanel::openNameDialog(const std::string& text, bool renaming) {
  nameDialog_->openFor(QString::fromStdString(text), renaming);
}

void EditsPanel::closeNameDialog() {
  nameDialog_->close();
  // A rename can start from the organiser, so the keyboard goes back to its list if it is still
  // open.
  if (organiser_->isOpen()) organiser_->list()->setFocus();
}

void EditsPanel::showHelperMessage(bool shown) { helper_->setVisible(shown); }

void EditsPanel::askAboutEdit(int feedbackMode) {
  if (hooks_.askAboutEdit) hooks_.askAboutEdit(feedbackMode);
}

void EditsPanel::showMessage(const EditorAlert& alert) {
  if (hooks_.showMessage) hooks_.showMessage(alert);
}

void EditsPanel::openOrganiser(const std::vector<QELEdit>& edits) { organiser_->openWith(edits); }

void EditsPanel::closeOrganiser() {
  organiser_->close();
  strip_->setFocus();
}

void EditsPanel::lookChanged() {
  if (hooks_.render) hooks_.render();
}

// ---------------------------------------------------------------------------------------
// The menu and the files.

void EditsPanel::showMenu(int index) {
  // The new-edit entry has no menu.
  if (index < 0 || index >= int(factory_->entries().size()) || entryAt(index).isPlusButton) return;
  const QELEdit entry = entryAt(index);
  // The pointer is guarded, so a menu that has already been deleted reads as null here.
  if (menu_) menu_->close();
  // Next to the button, above its middle, however it was asked for.
  const StripButton* button = strip_->button(index);
  // The choice applies to the copied entry, even if the strip was rebuilt while the menu was open.
  // For a button 80 pixels wide the menu's point is (40, 0) within it, turned into screen
  // coordinates.
  menu_ = EditMenu::show(this, button->mapToGlobal(QPoint(button->width() / 2, 0)), [this, entry](EditMenuItem item) {
    actions_->menuItemChosen(item, entry);
  });
}

void EditsPanel::setFileHooks(std::function<QString(const QString&)> chooseExportFile,
                              std::function<QString()> chooseImportFile,
                              std::function<void(const QString&, const QString&)> inform) {
  // An empty function brings back the desktop's own dialog or message box.
  hooks_.chooseExportFile = std::move(chooseExportFile);
  hooks_.chooseImportFile = std::move(chooseImportFile);
  hooks_.inform = std::move(inform);
}

void EditsPanel::exportEdits(const std::vector<std::string>& uuids) {
  if (uuids.empty()) return;
  const QString file = hooks_.chooseExportFile ? hooks_.chooseExportFile("Orvane edits.json") : [this] {
    QString chosen = QFileDialog::getSaveFileName(window(), "Export edits", QDir::home().filePath("Orvane edits.json"),
                                                  "Orvane edits (*.json)");
    if (!chosen.isEmpty() && !chosen.endsWith(".json", Qt::CaseInsensitive)) chosen += ".json";
    return chosen;
  }();
  // An empty name means the user cancelled, so nothing is written or reported.
  if (file.isEmpty()) return;
  const std::string error = actions_->exportEdits(uuids, file.toStdString());
  // Counts the edits asked for: three uuids give "3 edits exported to" and the file's name without
  // its folder. An empty error string means success.
  const QString count = uuids.size() == 1 ? "1 edit" : QString::number(uuids.size()) + " edits";
  showFileResult("Export edits", error.empty() ? count + " exported to " + QFileInfo(file).fileName() + "."
                                               : QString::fromStdString(error));
}

void EditsPanel::importEdits() {
  const QString file = hooks_.chooseImportFile ? hooks_.chooseImportFile() : [this] {
    return QFileDialog::getOpenFileName(window(), "Import edits", QDir::homePath(),
                                        "Orvane edits (*.json);;All files (*)");
  }();
  if (file.isEmpty()) return;
  const EditActions::ImportResult result = actions_->importEdits(file.toStdString());
  QString text;
  // An error takes precedence over the counts. Otherwise 2 added and 1 already there reads "2
  // edits imported. 1 already in your list."
  if (!result.error.empty()) {
    text = QString::fromStdString(result.error);
  } else if (result.added == 0) {
    text = result.alreadyThere == 1 ? "This edit is already in your list." : "These edits are already in your list.";
  } else {
    text = (result.added == 1 ? QString("1 edit") : QString::number(result.added) + " edits") + " imported.";
    if (result.alreadyThere) text += " " + QString::number(result.alreadyThere) + " already in your list.";
  }
  showFileResult("Import edits", text);
}

void EditsPanel::showFileResult(const QString& title, const QString& text) {
  if (hooks_.inform) return hooks_.inform(title, text);
  auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, window());
  box->setObjectName("editFileResult");
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Opens without blocking, so the caller goes on at once; the box deletes itself when closed.
  box->open();
}

// ---------------------------------------------------------------------------------------
// Thumbnails.

void EditsPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Refreshes are skipped while the panel is hidden, so it catches up here.
  refreshThumbnails();
}

void EditsPanel::refreshThumbnails() {
  if (!hooks_.thumbnailPicture || !isVisible()) return;
  const ThumbnailPicture picture = hooks_.thumbnailPicture();
  if (!picture.make) return;
  if (!renderer_) {
    const qreal ratio = devicePixelRatioF();
    // Long enough that the square the button shows is filled at the screen's pixels.
    const int longSide = int(EditButtonFactory::kThumbnailSide * ratio * 1.5 + 0.5);
    renderer_ = std::make_unique<EditThumbnailRenderer>(
        session_.tools(), session_.films(), longSide,
        [this, ratio](const std::string& uuid, const std::string& tag, img::Bitmap bitmap) {
          QImage image = toImage(bitmap);
          image.setDevicePixelRatio(ratio);
          // The queued call moves the result to the panel's own thread, where the maps and widgets
          // are used. It carries copies, as the callback's arguments may be gone by then.
          QMetaObject::invokeMethod(this, [this, uuid, tag, image] { thumbnailArrived(uuid, tag, image); },
                                    Qt::QueuedConnection);
        });
  }
  // A new picture makes all thumbnails stale, so both maps are emptied. The raised serial changes
  // every tag: a look asked for as "key@3" is now "key@4", and a late "key@3" no longer matches.
  if (picture.identity != pictureIdentity_) {
    pictureIdentity_ = picture.identity;
    ++pictureSerial_;
    thumbnails_.clear();
    waiting_.clear();
    renderer_->setPicture(picture.make);
  }
  for (const QELEdit& edit : factory_->entries()) {
    if (edit.isPlusButton) continue;
    const std::string key = EditThumbnailRenderer::lookKey(edit.qelPreset);
    const auto kept = thumbnails_.find(edit.uuid);
    // The old look stays shown until the new one arrives.
    if (kept != thumbnails_.end()) factory_->showThumbnail(*strip_, edit.uuid, kept->second.second);
    if (kept != thumbnails_.end() && kept->second.first == key) continue;
    // The tag names the look and the picture, so that a late thumbnail of another is let go.
    const std::string tag = key + "@" + std::to_string(pictureSerial_);
    const auto asked = waiting_.find(edit.uuid);
    // The same look of the same picture is already being made, so repeated refreshes do not ask
    // twice.
    if (asked != waiting_.end() && asked->second == tag) continue;
    waiting_[edit.uuid] = tag;
    renderer_->render(edit, tag);
  }
}

void EditsPanel::thumbnailArrived(const std::string& uuid, const std::string& tag, const QImage& image) {
  const auto asked = waiting_.find(uuid);
  // Only the answer to the latest request for this edit is taken; one that was replaced or cleared
  // meanwhile is dropped.
  if (asked == waiting_.end() || asked->second != tag) return;
  waiting_.erase(asked);
  // The serial holds digits only, so the last '@' is the separator even if the key contains one:
  // "a@b@12" gives "a@b".
  const std::string key = tag.substr(0, tag.rfind('@'));
  thumbnails_[uuid] = {key, image};
  factory_->showThumbnail(*strip_, uuid, image);
}

bool EditsPanel::eventFilter(QObject* watched, QEvent* event) {
  // The menu key (or Shift+F10) on the strip opens the menu of the entry under its cursor.
  if (watched == strip_ && event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse) {
    // Mouse requests are left to the strip. A cursor on no entry or on the new-edit entry opens
    // nothing, but the event still counts as handled.
    const int index = strip_->keyboardIndex();
    showMenu(index);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvane::ui
