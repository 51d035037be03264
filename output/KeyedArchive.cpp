#include "output/KeyedArchive.h"

#include "output/BinaryPropertyList.h"

namespace orvane {
namespace {

// The archiver's layout: object 0 of "$objects" is "$null", the root is object 1. Strings
// and numbers are stored in the object table as themselves.
std::vector<std::uint8_t> archiveOf(plist::Value root) {
  return plist::encodeBinary(plist::dictionary({
      {"$version", plist::integer(100000)},
      {"$archiver", plist::string("NSKeyedArchiver")},
      {"$top", plist::dictionary({{"root", plist::uid(1)}})},
      {"$objects", plist::array({plist::string("$null"), std::move(root)})},
  }));
}

}  // namespace

std::vector<std::uint8_t> keyedArchiveOfString(const std::string& text) { return archiveOf(plist::string(text)); }
std::vector<std::uint8_t> keyedArchiveOfNumber(double value) { return archiveOf(plist::real(value)); }

}  // namespace orvane
