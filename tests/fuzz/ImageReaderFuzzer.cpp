// libFuzzer entry: every reader and the properties parser over arbitrary bytes.
// Built by `make fuzz` with clang; not part of `make test`.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  img::ReadOptions options;
  options.maxPixels = 4'000'000;  // keeps each run quick; the limit itself is tested elsewhere
  img::readImage(bytes, nullptr, options);
  img::imageProperties(bytes);
  return 0;
}
