#include "ui/editor/EditButtonFactory.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include "platform/foundation/Bundle.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr int kPictureTop = 8;
constexpr int kTitleGap = 4;

QImage artwork(const char* name, qreal ratio) {
  const auto file = foundation::Bundle::main().pathForResource(name, "svg");
  QSvgRenderer svg(file ? QString::fromStdString(file->string()) : QString());
  if (!svg.isValid()) return {};
  QImage image(QSize(EditButtonFactory::kThumbnailSide, EditButtonFactory::kThumbnailSide) * ratio,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  image.setDevicePixelRatio(ratio);
  return image;
}

}  // namespace

EditButtonFactory::EditButtonFactory() {
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  plusArtwork_ = artwork("feed-button-edit-add", ratio);
  placeholder_ = QImage(1, 1, QImage::Format_RGB32);
  placeholder_.fill(QColor("#D2CFD1"));
  // Titles on the panel's light grey: dark, white on the active colour when selected.
  style_.titleColor = QColor("#2E3542");
  style_.selectedTitleColor = Qt::white;
  style_.selectedBackground = QColor("#4F5B6E");
  style_.cursorColor = QColor("#4F5B6E");
  style_.cornerRadius = 10;
  style_.titleTopMargin = kPictureTop + kThumbnailSide + kTitleGap;
  setFontPixels(12);
}

void EditButtonFactory::setFontPixels(int pixels) { style_.font = qtFont("SourceSansPro-Regular", pixels); }

QRectF EditButtonFactory::pictureArea() {
  return {(kButtonWidth - kThumbnailSide) / 2.0, double(kPictureTop), double(kThumbnailSide), double(kThumbnailSide)};
}

StripButton* EditButtonFactory::makeButton(int index, QWidget* parent) {
  const QELEdit& entry = entries_.at(std::size_t(index));
  auto* button = new StripButton(parent);
  button->setStripStyle(style_);
  button->setPictureCornerRadius(6);
  if (entry.isPlusButton) {
    button->setObjectName("editPlusButton");
    button->setAccessibleName("Save the current look as a new edit");
    button->setToolTip("Save the current look as a new edit");
    button->setPicture(plusArtwork_, pictureArea(), plusArtwork_);
  } else {
    const QString name = QString::fromStdString(entry.editName);
    button->setObjectName("editButton");
    button->setText(name);
    button->setAccessibleName("Edit " + name.simplified());
    button->setAccessibleDescription("Try this edit; right-click or hold for its menu");
    button->setToolTip(name);
    const auto thumbnail = thumbnails_.find(entry.uuid);
    button->setPicture(thumbnail == thumbnails_.end() ? placeholder_ : thumbnail->second, pictureArea());
  }
  return button;
}

void EditButtonFactory::showThumbnail(ButtonStrip& strip, const std::string& uuid, const QImage& thumbnail) {
  setThumbnail(uuid, thumbnail);
  for (std::size_t i = 0; i < entries_.size() && int(i) < strip.count(); ++i)
    if (!entries_[i].isPlusButton && entries_[i].uuid == uuid)
      strip.button(int(i))->setPicture(thumbnail, pictureArea());
}

}  // namespace orvane::ui
