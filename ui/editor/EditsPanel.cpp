#include "ui/editor/EditsPanel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVariantAnimation>

#include "ui/editor/EditButton.h"
#include "ui/editor/EditMenu.h"
#include "ui/editor/EditNameDialog.h"
#include "ui/editor/EditOrganiser.h"
#include "ui/editor/EditStrip.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr int kConfirmationFadeMs = 200;
constexpr const char* kHint = "Click + to keep the current look as an edit";

QPushButton* makeControl(QWidget* parent, const char* name, const QString& text, const QString& accessible) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAccessibleName(accessible);
  b->setToolTip(accessible);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(qtFont("SourceSansPro-Regular", 15));
  b->setStyleSheet("QPushButton { color: #2E3542; background: transparent; border: 1px solid #B9B6B8;"
                   " border-radius: 14px; padding: 3px 12px; }"
                   "QPushButton:hover { background: #DCD9DB; } QPushButton:focus { border-color: #4F5B6E; }"
                   "QPushButton:pressed { background: #C9C6C8; }");
  return b;
}

QImage toImage(const img::Bitmap& bitmap) {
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
  actions_ = std::make_unique<EditActions>(session, edits, context, *this);

  title_ = new QLabel("MY EDITS", this);
  title_->setObjectName("EditsCategoryScrollView");
  title_->setAccessibleName("My edits");
  title_->setAlignment(Qt::AlignCenter);
  title_->setStyleSheet("color: #2E3542; letter-spacing: 1px;");
  discard_ = makeControl(this, "EditCloseButton", QStringLiteral("\u2715  Discard"), "Discard the edit being tried");
  apply_ = makeControl(this, "EditConfirmButton", QStringLiteral("\u2713  Apply"), "Apply the edit being tried");
  apply_->setStyleSheet(apply_->styleSheet() + "QPushButton { color: #FFFFFF; background: #4F5B6E; border: none; }"
                                               "QPushButton:hover { background: #5C6980; }");
  import_ = makeControl(this, "importEditsButton", "Import\u2026", "Import edits from a file");
  export_ = makeControl(this, "exportEditsButton", "Export\u2026", "Export all edits to a file");
  discardEffect_ = new QGraphicsOpacityEffect(discard_);
  applyEffect_ = new QGraphicsOpacityEffect(apply_);
  discard_->setGraphicsEffect(discardEffect_);
  apply_->setGraphicsEffect(applyEffect_);
  confirmationFade_ = new QVariantAnimation(this);
  confirmationFade_->setDuration(kConfirmationFadeMs);
  connect(confirmationFade_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setConfirmationAlpha(v.toDouble()); });

  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 0, 4, 0);
  header->addWidget(discard_);
  header->addStretch();
  header->addWidget(title_);
  header->addStretch();
  header->addWidget(import_);
  header->addWidget(export_);
  header->addWidget(apply_);

  strip_ = new EditStrip(this);
  helper_ = new QLabel(kHint, strip_->viewport());
  helper_->setObjectName("helperMessageView");
  helper_->setStyleSheet("color: #6B6F78;");
  helper_->setWordWrap(true);
  helper_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  helper_->setGeometry(EditButton::kWidth + 12, 0, 360, EditButton::kHeight);
  helper_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addLayout(header);
  column->addWidget(strip_);

  nameDialog_ = new EditNameDialog(page);
  organiser_ = new EditOrganiser(page);

  connect(strip_, &EditStrip::entryClicked, this, [this](const QELEdit& entry) { actions_->editClicked(entry); });
  connect(strip_, &EditStrip::menuRequested, this, &EditsPanel::showMenu);
  connect(apply_, &QPushButton::clicked, this, [this] { actions_->ApplyEdit(); });
  connect(discard_, &QPushButton::clicked, this, [this] { actions_->DiscardEdit(); });
  connect(import_, &QPushButton::clicked, this, &EditsPanel::importEdits);
  connect(export_, &QPushButton::clicked, this, [this] {
    std::vector<std::string> all;
    for (const QELEdit& e : actions_->savedEdits()) all.push_back(e.uuid);
    exportEdits(all);
  });
  connect(nameDialog_, &EditNameDialog::confirmed, this, [this](const QString& name) {
    if (!actions_->NewEditConfirm(name.toStdString())) QApplication::beep();
  });
  connect(nameDialog_, &EditNameDialog::cancelled, this, [this] { actions_->NewEditClose(); });
  connect(organiser_, &EditOrganiser::rearranged, this,
          [this](const std::vector<std::string>& order) { actions_->editsArrayRearranged(order); });
  connect(organiser_, &EditOrganiser::closed, this, [this] { actions_->editsTableClose(); });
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

  setConfirmationAlpha(0);
  setLayoutKind(LayoutKind::Phone);
  actions_->showStrip();
}

EditsPanel::~EditsPanel() {
  // No thumbnail arrives once the panel is going.
  renderer_.reset();
}

void EditsPanel::setLayoutKind(LayoutKind kind) {
  layout_ = kind;
  title_->setFont(qtFont("SourceSansPro-Regular", kind == LayoutKind::Phone ? 15 : 17));
  editStripRebuilt(actions_->entries(), actions_->selection(), StripScroll::KeepOffset);
}

// ---------------------------------------------------------------------------------------
// What the edit actions show.

void EditsPanel::editStripRebuilt(const std::vector<QELEdit>& entries, const EditStripSelection& selection,
                                  StripScroll scroll) {
  // Phone strips take 12-pixel titles, tablet strips 11, as the strips' tables give them.
  strip_->rebuild(entries, layout_ == LayoutKind::Phone ? 12 : 11, selection, scroll);
  export_->setEnabled(entries.size() > 1);
  if (organiser_->isOpen()) organiser_->follow(actions_->savedEdits());
  refreshThumbnails();
}

void EditsPanel::editSelectionChanged(const EditStripSelection& selection, bool scrollToEnd) {
  strip_->highlight(selection, scrollToEnd);
}

void EditsPanel::showEditConfirmationControls(bool shown) {
  if (hooks_.previewing) hooks_.previewing(shown);
  confirmationFade_->stop();
  const double to = shown ? 1 : 0;
  if (!EditOverlay::animationsEnabled()) return setConfirmationAlpha(to);
  confirmationFade_->setStartValue(applyEffect_->opacity());
  confirmationFade_->setEndValue(to);
  confirmationFade_->start();
}

void EditsPanel::setConfirmationAlpha(double alpha) {
  discardEffect_->setOpacity(alpha);
  applyEffect_->setOpacity(alpha);
  const bool shown = alpha > 0;
  discard_->setVisible(shown);
  apply_->setVisible(shown);
  // While an edit is tried, the files wait.
  import_->setVisible(!shown);
  export_->setVisible(!shown);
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
  if (!strip_->buttons().empty()) strip_->setFocus();
}

void EditsPanel::lookChanged() {
  if (hooks_.render) hooks_.render();
}

// ---------------------------------------------------------------------------------------
// The menu and the files.

void EditsPanel::showMenu(const QELEdit& entry, const QPoint& globalPosition) {
  if (entry.isPlusButton) return;
  if (menu_) menu_->close();
  menu_ = EditMenu::show(this, globalPosition, [this, entry](EditMenuItem item) {
    actions_->menuItemChosen(item, entry);
  });
}

void EditsPanel::exportEdits(const std::vector<std::string>& uuids) {
  if (uuids.empty()) return;
  const QString file = hooks_.chooseExportFile ? hooks_.chooseExportFile("Orvane edits.json") : [this] {
    QString chosen = QFileDialog::getSaveFileName(window(), "Export edits", QDir::home().filePath("Orvane edits.json"),
                                                  "Orvane edits (*.json)");
    if (!chosen.isEmpty() && !chosen.endsWith(".json", Qt::CaseInsensitive)) chosen += ".json";
    return chosen;
  }();
  if (file.isEmpty()) return;
  const std::string error = actions_->exportEdits(uuids, file.toStdString());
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
  box->open();
}

// ---------------------------------------------------------------------------------------
// Thumbnails.

void EditsPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshThumbnails();
}

void EditsPanel::refreshThumbnails() {
  if (!hooks_.thumbnailPicture || !isVisible()) return;
  const ThumbnailPicture picture = hooks_.thumbnailPicture();
  if (!picture.make) return;
  if (!renderer_) {
    const qreal ratio = devicePixelRatioF();
    // Long enough that the square the button shows is filled at the screen's pixels.
    const int longSide = int(EditButton::kThumbnailSide * ratio * 1.5 + 0.5);
    renderer_ = std::make_unique<EditThumbnailRenderer>(
        session_.tools(), session_.films(), longSide,
        [this, ratio](const std::string& uuid, const std::string& tag, img::Bitmap bitmap) {
          QImage image = toImage(bitmap);
          image.setDevicePixelRatio(ratio);
          QMetaObject::invokeMethod(this, [this, uuid, tag, image] { thumbnailArrived(uuid, tag, image); },
                                    Qt::QueuedConnection);
        });
  }
  if (picture.identity != pictureIdentity_) {
    pictureIdentity_ = picture.identity;
    ++pictureSerial_;
    thumbnails_.clear();
    waiting_.clear();
    renderer_->setPicture(picture.make);
  }
  for (EditButton* button : strip_->buttons()) {
    if (button->isPlusButton()) continue;
    const QELEdit& edit = button->entry();
    const std::string key = EditThumbnailRenderer::lookKey(edit.qelPreset);
    const auto kept = thumbnails_.find(edit.uuid);
    if (kept != thumbnails_.end() && kept->second.first == key) {
      button->setThumbnail(kept->second.second);
      continue;
    }
    if (kept != thumbnails_.end()) button->setThumbnail(kept->second.second);  // the old look until the new one
    // The tag names the look and the picture, so that a late thumbnail of another is let go.
    const std::string tag = key + "@" + std::to_string(pictureSerial_);
    const auto asked = waiting_.find(edit.uuid);
    if (asked != waiting_.end() && asked->second == tag) continue;
    waiting_[edit.uuid] = tag;
    renderer_->render(edit, tag);
  }
}

void EditsPanel::thumbnailArrived(const std::string& uuid, const std::string& tag, const QImage& image) {
  const auto asked = waiting_.find(uuid);
  if (asked == waiting_.end() || asked->second != tag) return;
  waiting_.erase(asked);
  const std::string key = tag.substr(0, tag.rfind('@'));
  const QPixmap pixmap = QPixmap::fromImage(image);
  thumbnails_[uuid] = {key, pixmap};
  for (EditButton* button : strip_->buttons())
    if (!button->isPlusButton() && button->entry().uuid == uuid) button->setThumbnail(pixmap);
}

}  // namespace orvane::ui
