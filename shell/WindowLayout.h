#pragma once
// The window stands in for the device: its size in logical pixels is the screen the
// classification sees, and its width picks the phone or the tablet layout.
#include "platform/device/DeviceFacts.h"

namespace orvane {

enum class LayoutKind { Phone, Tablet };

// Narrower than this (logical pixels) is a compact width: the phone layout.
inline constexpr double kCompactWidthLimit = 700;

LayoutKind layoutForWidth(double widthPoints);

// The screen the device classes and the picker see for a window of this size; the
// window's layout decides the idiom.
device::Screen screenForWindow(double widthPoints, double heightPoints, double devicePixelRatio);

}  // namespace orvane
