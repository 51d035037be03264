#include "ui/shell/Theme.h"

#include <QStringList>

namespace orvane::ui {

QColor qtColour(const Colour& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

QFont qtFont(const std::string& name, double size) {
  QFont font;
  if (name == "SourceSansPro-Regular" || name == "SourceSansPro-Light") {
    font.setFamilies({"Source Sans 3", "Source Sans Pro", "Open Sans", "DejaVu Sans", "Sans Serif"});
    font.setWeight(name == "SourceSansPro-Light" ? QFont::Light : QFont::Normal);
  } else {
    font.setFamilies({"Inter", "Roboto", "Open Sans", "DejaVu Sans", "Sans Serif"});
    font.setWeight(QFont::Light);
  }
  font.setPixelSize(static_cast<int>(size));
  return font;
}

QFont qtFont(const Font& font) { return qtFont(font.name, font.size); }

const ThemeColours& themeColours() {
  static const ThemeColours colours = [] {
    ThemeManager& theme = sharedThemeManager();
    ThemeColours p;
    p.panel = qtColour(theme.GetBgColourMain());
    p.active = qtColour(theme.GetUIColourActive());
    p.onActive = Qt::white;
    // The inks are the active colour's slate, darkened and greyed, so that text sits
    // with the active colour without competing with it.
    p.ink = QColor("#2E3542");
    p.quietInk = QColor("#5D616B");
    p.faintInk = QColor("#9A9A9E");
    p.hairline = QColor("#BCB9BB");
    p.photoGround = qtColour(theme.GetBgImageView());
    return p;
  }();
  return colours;
}

QString cssColour(const QColor& colour) {
  if (colour.alpha() == 255) return colour.name(QColor::HexRgb).toUpper();
  return QString("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
}

}  // namespace orvane::ui
