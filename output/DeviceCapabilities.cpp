/*
 * Answers what the device can export from two facts: its hardware model name and the idiom of its
 * main screen. The A9 question goes through the name tables and needs an exact match, while the
 * ProRes question reads a number out of the model name and so also covers models that no table
 * lists.
 */
#include "output/DeviceCapabilities.h"

#include <map>
#include <regex>

#include "platform/device/DeviceFacts.h"
#include "platform/diag/Log.h"
#include "platform/foundation/Config.h"

namespace orvane::HelperManager {
namespace {

// The rows that decide something (the A9 generation), and the generations around them.
const std::map<std::string, std::string>& phoneModels() {
  static const std::map<std::string, std::string> table = {
      {"iPhone1,1", "iPhone"},           {"iPhone7,1", "iPhone 6 Plus"},       {"iPhone7,2", "iPhone 6"},
      {"iPhone8,1", "iPhone 6s"},        {"iPhone8,2", "iPhone 6s Plus"},      {"iPhone8,4", "iPhone SE"},
      {"iPhone9,1", "iPhone 7"},         {"iPhone9,2", "iPhone 7 Plus"},       {"iPhone10,4", "iPhone 8"},
      {"iPhone10,6", "iPhone X"},        {"iPhone12,1", "iPhone 11"},          {"iPhone13,2", "iPhone 12"},
      {"iPhone14,5", "iPhone 13"},       {"iPhone14,2", "iPhone 13 Pro"},      {"iPhone15,2", "iPhone 14 Pro"},
      {"iPhone15,4", "iPhone 15"},       {"iPhone16,1", "iPhone 15 Pro"},      {"iPhone16,2", "iPhone 15 Pro Max"},
  };
  return table;
}

const std::map<std::string, std::string>& tabletModels() {
  static const std::map<std::string, std::string> table = {
      {"iPad1,1", "iPad"},         {"iPad5,3", "iPad Air 2"},       {"iPad6,3", "iPad Pro (9.7-inch)"},
      {"iPad6,11", "iPad (2017)"}, {"iPad6,12", "iPad (2017)"},     {"iPad7,5", "iPad (2018)"},
      {"iPad8,1", "iPad Pro (11-inch)"}, {"iPad13,4", "iPad Pro (11-inch) (3rd generation)"},
      {"iPad14,3", "iPad Pro (11-inch) (4th generation)"},
  };
  return table;
}

// Matches the whole model name; an unlisted model gives nothing, which isA9Chip takes as not being
// an A9.
std::optional<std::string> lookUp(const std::map<std::string, std::string>& table) {
  const auto found = table.find(device::hardwareModel());
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// Phone and tablet model names start so; anything else is a computer.
bool onComputer() {
  const std::string model = device::hardwareModel();
  return model.rfind("iPhone", 0) != 0 && model.rfind("iPad", 0) != 0;
}

}  // namespace

std::optional<std::string> getiPhoneModel() { return lookUp(phoneModels()); }
std::optional<std::string> getiPadModel() { return lookUp(tabletModels()); }

// Compares the names held in the tables, so rewording an entry there changes the answer here. Both
// iPad6,11 and iPad6,12 map to the one tablet name tested.
bool isA9Chip() {
  if (device::mainScreen().idiom == device::Idiom::Phone) {
    const auto model = getiPhoneModel();
    return model && (*model == "iPhone 6s" || *model == "iPhone 6s Plus" || *model == "iPhone SE");
  }
  const auto model = getiPadModel();
  return model && *model == "iPad (2017)";
}

bool isProResSupported() {
  // The computer shortcut applies from system version 14.0 on; below that, a computer is judged by
  // its model number like other devices.
  if (foundation::compareVersions(device::systemVersion(), "14.0") >= 0) {
    if (onComputer()) {
      diag::log("I'M ON MAC");
      return true;
    }
    diag::log("IM NOT ON MAC");
  }
  return isProResSupportedCheck();
}

bool isProResSupportedCheck() {
  // The idiom, not the name's prefix, picks the threshold. On a phone "iPhone14,5" gives 14 and
  // passes, "iPhone13,2" gives 13 and fails; on a tablet "iPad13,4" passes with 13. A name without
  // digits is refused.
  const std::string model = device::hardwareModel();
  std::smatch digits;
  if (!std::regex_search(model, digits, std::regex("\\d+"))) return false;
  const long generation = std::strtol(digits.str().c_str(), nullptr, 10);
  diag::log("Model generation: " + std::to_string(generation));
  return device::mainScreen().idiom == device::Idiom::Phone ? generation > 13 : generation > 12;
}

}  // namespace orvane::HelperManager
