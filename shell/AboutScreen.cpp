/*
 * Supplies the about screen's fixed text and the margins around it for the phone and the other
 * layout.
 */
#include "shell/AboutScreen.h"

namespace orvane {

// The text is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::string& AboutScreen::aboutText() {
  static const std::string text =
      "Orvane brings the look of film to the photos and videos on your computer.\n\n"
      "Choose a film from five families (negative, slide, instant, black and white and vintage) and tune it with a "
      "small set of tools made for photographers: warmth and tint before and after the film, shadows and "
      "highlights, fade, grain, dust, a vintage lens and a date stamp. Every change is shown at once, at the full "
      "resolution of your photo when you zoom in.\n\n"
      "RAW photos are developed from the camera's own data, with the corrections of its lens, before the film "
      "is applied. Videos take the same look, frame by frame, for the preview and for the export.\n\n"
      "The looks you like are kept as your edits. Signed in to an Orvane sync server, they follow you to every "
      "computer you use; with the local identity they stay on this one.\n\n"
      "Orvane keeps your originals untouched: every export is a new file or a new version in your library.";
  return text;
}

// The values are in the order top, left, bottom, right. At a width of 1000 the second case gives a
// right inset of 500, leaving the text 485 wide between 15 and 500; the phone case ignores the
// width.
TextInsets AboutScreen::textInsets(LayoutKind layout, double viewWidth) {
  if (layout == LayoutKind::Phone) return {22, 15, 0, 15};
  return {0, 15, 15, viewWidth / 2};
}

}  // namespace orvane
