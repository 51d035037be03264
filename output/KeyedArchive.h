#pragma once
// Keyed archives in the binary property-list format ("bplist00"), as the photo library of
// the platform stores edit data: a top dictionary naming the archiver, its version, the
// root object and the object table. Only what the exporters archive is supported: a
// string and a number.
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

std::vector<std::uint8_t> keyedArchiveOfString(const std::string& text);
std::vector<std::uint8_t> keyedArchiveOfNumber(double value);

}  // namespace orvane
