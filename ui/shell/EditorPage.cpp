/*
 * Shows a plain text page that says what the editor was opened with. The constructor composes the
 * text once, from the picked asset if there is one and otherwise from the hand-off fields, so
 * later changes to either do not show. Both paths open the photo library afresh and go on without
 * it when it cannot be opened. The close button emits a signal and leaves the page's removal to
 * the receiver.
 */
#include "ui/shell/EditorPage.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <system_error>

#include "handoff/ResolveSharedMedia.h"
#include "handoff/SharedContainer.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

// Builds three lines for a hand-off: file, creation date and place. The place is looked up in the
// photo library first, then in the shared container.
QString describe(EditManager& handOff, const std::filesystem::path& libraryRoot, const std::filesystem::path& container) {
  if (!handOff.extensionFilename) return "Opened without a handed-over photo or video.";
  // The flag is text: any value but "yes" counts as a photo.
  const bool video = handOff.isVideo == "yes";
  QStringList lines;
  lines << QString("Handed over: %1 (%2)")
               .arg(QString::fromStdString(*handOff.extensionFilename), video ? "video" : "photo");
  lines << QString("Created: %1").arg(handOff.createdDateString.empty()
                                          ? QString("no date in the file")
                                          : QString::fromStdString(handOff.createdDateString));
  std::string error;
  const auto library = photos::Library::open(libraryRoot, &error);
  // A library that does not open is treated like one that lacks the asset, so the copy is tried
  // next.
  const auto asset = library ? HelperManager::ResolvePHAssetForSharedMedia(*library, handOff) : std::nullopt;
  if (asset) {
    lines << QString("In the photo library as %1.").arg(QString::fromStdString(asset->localIdentifier));
  } else {
    const auto file = sharedFileOf(handOff, container);
    std::error_code ec;
    // The error-code overload does not throw; a failed call sets ec, and its size is not shown. An
    // empty but readable file is reported as 0 bytes.
    const auto size = file ? std::filesystem::file_size(*file, ec) : 0;
    lines << (file && !ec ? QString("Not in the photo library: the copy handed over is used (%1 bytes).").arg(size)
                          : QString("Not in the photo library, and the handed-over copy cannot be read."));
  }
  return lines.join("\n");
}

// The asset's file name, as the library keeps it.
QString describePickerAsset(const std::filesystem::path& libraryRoot, const photos::Asset& asset) {
  const auto library = photos::Library::open(libraryRoot);
  const auto resources = library ? library->resources(asset) : std::vector<photos::AssetResource>();
  // No resources, or no library, leaves the identifier as the name; front() must not be called on
  // an empty list.
  const QString name = resources.empty() ? QString::fromStdString(asset.localIdentifier)
                                         : QString::fromStdString(resources.front().originalFilename);
  // Both values go in with one arg call, so a %2 inside a file name is not taken for a
  // placeholder.
  return QString("From the photo library: %1 (%2)")
      .arg(name, asset.mediaType == photos::MediaType::Video ? "video" : "photo");
}

}  // namespace

EditorPage::EditorPage(EditManager& handOff, const std::filesystem::path& library,
                       const std::filesystem::path& container, QWidget* parent,
                       std::optional<photos::Asset> pickerAsset)
    : QWidget(parent), text_(new QLabel(this)) {
  setObjectName("editorPage");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("editorCloseButton");
  close->setAccessibleName("Close the editor");
  close->setFont(qtFont(sharedThemeManager().GetMainFont()));
  close->setStyleSheet("QPushButton { border: 1px solid #4F5B6E; border-radius: 6px; padding: 6px 18px;"
                       " color: #4F5B6E; background: transparent; }");
  auto* heading = new QLabel("Editor", this);
  heading->setFont(qtFont(sharedThemeManager().GetWelcomeFont()));
  heading->setStyleSheet("color: #4F5B6E;");
  text_->setObjectName("editorReceived");
  text_->setFont(qtFont(sharedThemeManager().GetMainFont()));
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setText(pickerAsset ? describePickerAsset(library, *pickerAsset) : describe(handOff, library, container));
  text_->setStyleSheet("color: #2E3542;");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 24, 32, 32);
  layout->addWidget(close, 0, Qt::AlignLeft);
  layout->addSpacing(24);
  layout->addWidget(heading);
  layout->addSpacing(12);
  layout->addWidget(text_);
  layout->addStretch();
  connect(close, &QPushButton::clicked, this, &EditorPage::closeRequested);
}

QString EditorPage::receivedText() const { return text_->text(); }

void EditorPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), qtColour(sharedThemeManager().GetBgColourMain()));
}

}  // namespace orvane::ui
