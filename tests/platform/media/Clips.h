#pragma once
// Clips made in the tests with FFmpeg's own generators.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace media_test {

// `extra` adds options before the output.
inline std::filesystem::path makeClip(const testing_support::TempDir& dir, const std::string& name,
                                      const std::string& inputs, const std::string& extra) {
  const std::filesystem::path out = dir / name;
  const std::string command = "ffmpeg -v error -y " + inputs + " " + extra + " " + out.string() + " 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return out;
}

inline const std::string kVideoAndAudio =
    "-f lavfi -i testsrc2=size=320x240:rate=30:duration=1 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1";

}  // namespace media_test
