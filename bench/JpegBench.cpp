// Decoding and re-encoding a 24-megapixel JPEG at quality 0.95, against the same work
// done by libjpeg-turbo's own tools (djpeg | cjpeg) in the same run. Target: at most 1.1
// times the tools' time. Prints both medians and the ratio; exits 1 when over.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageWriter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A photo-like 6000 x 4000 picture written once as the input.
fs::path makeInput(const fs::path& dir) {
  const int w = 6000, h = 4000;
  img::Bitmap b = img::Bitmap::make(w, h, img::PixelFormat::RGBA8);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = b.row(y);
    for (int x = 0; x < w; ++x) {
      row[4 * x] = std::uint8_t(128 + 100 * std::sin(x * 0.004) * std::cos(y * 0.003));
      row[4 * x + 1] = std::uint8_t((x * 255) / w);
      row[4 * x + 2] = std::uint8_t(128 + 60 * std::sin((x + y) * 0.01) + (x * 7 + y * 13) % 17);
      row[4 * x + 3] = 255;
    }
  }
  const fs::path input = dir / "input.jpg";
  img::writeImage(b, input, img::WriteFormat::JPEG, {}, {0.95, false, 5});
  return input;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "orvane-jpeg-bench";
  fs::create_directories(dir);
  const fs::path input = makeInput(dir);
  const fs::path ours = dir / "ours.jpg", theirs = dir / "theirs.jpg";
  std::vector<double> oursTimes, toolTimes;
  for (int run = 0; run < 5; ++run) {
    auto t0 = Clock::now();
    const auto decoded = img::readImage(input);
    if (!decoded || !img::writeImage(decoded->bitmap, ours, img::WriteFormat::JPEG, {}, {0.95, false, 5})) return 2;
    oursTimes.push_back(std::chrono::duration<double>(Clock::now() - t0).count());

    const std::string command = "djpeg " + input.string() + " | cjpeg -quality 95 > " + theirs.string();
    t0 = Clock::now();
    if (std::system(command.c_str()) != 0) return 2;
    toolTimes.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  const double o = median(oursTimes), t = median(toolTimes);
  std::printf("24 MP JPEG decode + encode at 0.95: Orvane %.0f ms, djpeg | cjpeg %.0f ms, ratio %.2f (target <= 1.10)\n",
              o * 1000, t * 1000, o / t);
  fs::remove_all(dir);
  return o <= 1.1 * t ? 0 : 1;
}
