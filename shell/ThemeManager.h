#pragma once
// The fixed theme values: fonts and the palette. Colours are made once and kept.
#include <optional>
#include <string>

namespace orvane {

struct Colour {
  double red = 0, green = 0, blue = 0, alpha = 1;  // 0..1
  bool operator==(const Colour&) const = default;
};

struct Font {
  std::string name;  // "Helvetica-Light"; the screens map it to an installed family
  double size = 0;
  bool operator==(const Font&) const = default;
};

// Reads a hexadecimal number after skipping "#" characters: bits 16-23 red, 8-15 green,
// 0-7 blue, each divided by 255. Text without a number reads as black.
Colour colorwithHexString(const std::string& hex, double alpha);

class ThemeManager {
 public:
  Font GetMainFont() const { return {"Helvetica-Light", 14}; }
  Font GetSettingsFont() const { return {"Helvetica-Light", 19}; }
  Font GetCropFont() const { return {"Helvetica-Light", 11}; }
  Font GetWelcomeFont() const { return {"Helvetica-Light", 24}; }

  const Colour& GetBgImageView();
  const Colour& GetBgColourMain();
  const Colour& GetBgColourNavPanel();
  const Colour& GetUIColourActive();
  const Colour& GetBgColourExportView();

 private:
  std::optional<Colour> bgImageView_, bgColourMain_, bgColourNavPanel_, uiColourActive_, bgColourExportView_;
};

ThemeManager& sharedThemeManager();

// What a button's pressed look needs: set the alpha at once, then continue with `mode`.
template <typename Button, typename Completion>
void SetButtonAlphaAndRunCodeBlock(double alpha, Button& button, Completion&& completionHandler, int mode) {
  button.setAlpha(alpha);
  completionHandler(mode);
}

}  // namespace orvane
