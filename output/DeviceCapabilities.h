#pragma once
// What the device can export: the A9 chip generation (no HEVC encoder worth using) and
// ProRes. The device is known by its hardware model name (device.model in the
// configuration, else the machine's product name). A desktop machine counts as a phone or
// tablet application running on a computer, where ProRes is always offered.
#include <optional>
#include <string>

namespace orvane::HelperManager {

bool isA9Chip();
// The marketing name of the hardware model, when it is a known phone (tablet).
std::optional<std::string> getiPhoneModel();
std::optional<std::string> getiPadModel();
bool isProResSupported();
// By the model generation: the first run of digits in the model name.
bool isProResSupportedCheck();

}  // namespace orvane::HelperManager
