/*
 * Draws 16 random bytes, stamps the version and variant bits over them and prints the result as
 * hexadecimal.
 */
#include "platform/foundation/Uuid.h"

#include <array>
#include <cstdio>
#include <random>

namespace foundation {

std::string makeUuid() {
  thread_local std::random_device device;  // the kernel's generator, not a seeded PRNG
  std::array<unsigned char, 16> b{};
  for (size_t i = 0; i < b.size(); i += 4) {
    const unsigned int r = device();
    for (size_t k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  // Only the high four bits are replaced: 0xAB becomes 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 32 digits, 4 hyphens and the terminating null.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace foundation
