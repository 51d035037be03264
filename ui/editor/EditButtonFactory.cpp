/*
 * Builds the buttons of the edit strip from the entries, style and pictures it holds. Entries are
 * expected before makeButton, which looks each one up by index and takes its picture from
 * thumbnails_ by uuid, or the placeholder if none has come. A picture that arrives later goes
 * through showThumbnail, which both stores it and updates the button already in the strip.
 */
#include "ui/editor/EditButtonFactory.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include "platform/foundation/Bundle.h"
#include "ui/editor/StripLook.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

QImage artwork(const char* name, int side, qreal ratio) {
  const auto file = foundation::Bundle::main().pathForResource(name, "svg");
  QSvgRenderer svg(file ? QString::fromStdString(file->string()) : QString());
  if (!svg.isValid()) return {};
  QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  image.setDevicePixelRatio(ratio);
  return image;
}

}  // namespace

EditButtonFactory::EditButtonFactory() {
  size_.buttonWidth = kButtonWidth;
  size_.buttonHeight = kButtonHeight;
  placeholder_ = QImage(1, 1, QImage::Format_RGB32);
  placeholder_.fill(themeColours().hairline.lighter(110));
  // Sizes and font come before the artwork below, because pictureArea works from size_.
  setFontPixels(12);
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  plusArtwork_ = artwork("feed-button-edit-add", int(pictureArea().height()), ratio);
}

void EditButtonFactory::setFontPixels(int pixels) {
  size_.fontSize = pixels;
  // The style is derived from size_, so it is rebuilt with every change of the font size.
  style_ = stripButtonStyle(size_);
}

QRectF EditButtonFactory::pictureArea() const { return thumbnailArea(size_); }

StripButton* EditButtonFactory::makeButton(int index, QWidget* parent) {
  // An index outside the entries throws here.
  const QELEdit& entry = entries_.at(std::size_t(index));
  auto* button = new StripButton(parent);
  button->setStripStyle(style_);
  button->setPictureCornerRadius(4);
  if (entry.isPlusButton) {
    button->setObjectName("editPlusButton");
    button->setAccessibleName("Save the current look as a new edit");
    button->setToolTip("Save the current look as a new edit");
    // The add artwork is square: in the middle of the picture area, as tall as it.
    const QRectF area = pictureArea();
    // For an area 90 wide and 60 high starting at x 0, the square runs from 45 - 30 = 15 to 75.
    const QRectF square(area.center().x() - area.height() / 2, area.top(), area.height(), area.height());
    button->setPicture(plusArtwork_, square, plusArtwork_);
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
  // Button i is taken to show entry i. The count check keeps the loop inside a strip that has
  // fewer buttons than there are entries.
  for (std::size_t i = 0; i < entries_.size() && int(i) < strip.count(); ++i)
    if (!entries_[i].isPlusButton && entries_[i].uuid == uuid)
      strip.button(int(i))->setPicture(thumbnail, pictureArea());
}

}  // namespace orvane::ui
