#pragma once
// How the picker's parts report to each other: a chosen asset travels up from the asset
// grid through the album grid to the navigation container, which hands it to the editor;
// a grid's cell reports that it was activated (clicked, or Enter on the selection).
#include <cstddef>

#include "platform/photos/Types.h"

namespace orvane::ui {

class ImagePickerDelegate {
 public:
  virtual ~ImagePickerDelegate() = default;
  virtual void assetReceived(const photos::Asset& asset) = 0;
};

class ImagePickerCellDelegate {
 public:
  virtual ~ImagePickerCellDelegate() = default;
  virtual void cellWasTapped(std::size_t item) = 0;
};

}  // namespace orvane::ui
