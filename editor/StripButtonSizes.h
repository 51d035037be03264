#pragma once
// The sizes of the strips' buttons: the phone strips follow the device class, the tablet
// strips always take the tablet row.
namespace orvane {

struct StripButtonSize {
  int buttonWidth = 99;
  int buttonHeight = 112;
  double fontSize = 11;
  int titleTopMargin = 10;  // where the title starts
  bool smallImages = false;  // the smallest phones take the small variants of the buttons' images
};

// Film and edit buttons.
StripButtonSize filmButtonSize(int deviceType, bool responsive);
// Tool buttons: their title sits under the tool's picture.
StripButtonSize toolButtonSize(int deviceType, bool responsive);

}  // namespace orvane
