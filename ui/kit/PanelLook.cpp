/*
 * Applies shared fonts, theme colours and spacing to widgets the caller owns, and recolours
 * artwork; nothing is kept between calls, and theme colours are copied in at the call.
 */
#include "ui/kit/PanelLook.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/kit/CategoryCarousel.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {

void setUpPanelColumn(QBoxLayout& column) {
  column.setContentsMargins(0, 4, 0, 6);
  column.setSpacing(4);
  // The stretch takes the spare height above whatever is added later, so it has to go in first.
  column.addStretch(1);
}

StripButtonStyle panelButtonStyle(double fontPixels, int titleTopMargin) {
  StripButtonStyle style;
  style.font = qtFont("SourceSansPro-Regular", fontPixels);
  style.titleTopMargin = titleTopMargin;
  return style;
}

QFont panelTitleFont(bool compact) {
  QFont font = qtFont("SourceSansPro-Regular", compact ? 15 : 17);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  return font;
}

void applyPanelLook(CategoryCarousel& carousel, bool compact) {
  carousel.setFont(panelTitleFont(compact));
  carousel.setForegroundColor(themeColours().ink);
  // The arrows in the titles' ink.
  carousel.setTintingIsOn(true);
  carousel.setFixedHeight(kPanelTitleHeight);
}

void applyPanelLook(QLabel& label, bool quiet) {
  QPalette colours = label.palette();
  colours.setColor(QPalette::WindowText, quiet ? themeColours().quietInk : themeColours().ink);
  label.setPalette(colours);
}

QImage tinted(QImage image, const QColor& colour) {
  if (image.isNull()) return image;
  // SourceIn needs an alpha channel to read the coverage from; a half-covered pixel filled with
  // opaque white becomes white at half alpha. The image came by value, so the caller's copy stays
  // unchanged.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  // The drawing's shapes keep their coverage and take the colour.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(image.rect(), colour);
  return image;
}

}  // namespace orvane::ui
