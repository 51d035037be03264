// Decoding a 1080p30 H.264 clip to BGRA and encoding it again as H.264 at 8 Mbit/s,
// against the ffmpeg tool doing the same in the same run (its frames also pass through
// BGRA). Target: at most 1.2 times ffmpeg's time. Prints both medians and the ratio, and
// ffmpeg's time without the BGRA step for reference; exits 1 when over.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetWriter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The ffmpeg commands in main ask for the same rate as 8M; the comparison is fair only while the
// two agree.
constexpr std::int64_t kBitRate = 8'000'000;

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty; three
// times give index 1.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the command through the shell with its output hidden. A missing ffmpeg gives a nonzero
// status and so returns false.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Passes the video frame by frame from reader to writer and returns true only when the writer ends
// as Completed. The output must be set up before reading starts, and the input before writing
// starts.
bool reencode(const fs::path& input, const fs::path& output) {
  const auto asset = media::Asset::open(input);
  if (!asset) return false;
  auto reader = media::AssetReader::create(*asset);
  if (!reader || !reader->addVideoOutput() || !reader->startReading()) return false;
  // Each round writes the same file name, so the result of the round before is cleared first.
  // Removing a file that is not there is no error.
  fs::remove(output);
  auto writer = media::AssetWriter::create(output);
  const media::Track* track = asset->firstTrack(media::Track::Type::Video);
  if (!writer || !writer->addVideoInput({media::VideoCodec::H264, track->naturalWidth, track->naturalHeight, kBitRate,
                                         track->nominalFrameRate, {}}) ||
      !writer->startWriting())
    return false;
  // Each frame keeps its own presentation time, so the output has the timing of the input.
  while (auto sample = reader->copyNextVideoSample())
    if (!writer->appendPixelBuffer(sample->pixelBuffer, sample->presentationTime)) return false;
  writer->markAsFinished(media::AssetWriter::Input::Video);
  // The handler is empty and the status is read at once, so this relies on the file being finished
  // when the call returns.
  writer->finishWriting({});
  return writer->status() == media::AssetWriter::Status::Completed;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "orvane-video-bench";
  fs::create_directories(dir);
  const fs::path input = dir / "input.mp4";
  // Four seconds at 30 frames a second make the 120 frames named in the printed result.
  if (!run("ffmpeg -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=4 -c:v libx264 -pix_fmt yuv420p -b:v 12M " +
           input.string()))
    return 2;
  const std::string ffmpeg = "ffmpeg -y -i " + input.string() + " -an -c:v libx264 -b:v 8M -pix_fmt yuv420p ";
  std::vector<double> ours, theirs, theirsDirect;
  // The three variants take turns in each round, so a change in the machine's load tends to touch
  // them all.
  for (int i = 0; i < 3; ++i) {
    auto t0 = Clock::now();
    if (!reencode(input, dir / "ours.mov")) return 2;
    ours.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    t0 = Clock::now();
    // The two format filters force a trip through BGRA and back, to match the work done by
    // reencode.
    if (!run(ffmpeg + "-vf format=bgra,format=yuv420p " + (dir / "theirs.mov").string())) return 2;
    theirs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    t0 = Clock::now();
    if (!run(ffmpeg + (dir / "direct.mov").string())) return 2;
    theirsDirect.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  const double o = median(ours), t = median(theirs), d = median(theirsDirect);
  std::printf("1080p30 H.264, 120 frames, decode to BGRA + encode at 8 Mbit/s: Orvane %.0f ms, ffmpeg %.0f ms, "
              "ratio %.2f (target <= 1.20); ffmpeg without the BGRA step %.0f ms\n",
              o * 1000, t * 1000, o / t, d * 1000);
  fs::remove_all(dir);
  // With ffmpeg at 1000 ms, 1200 ms still passes. Exit code 2 is kept for a step that failed to
  // run.
  return o <= 1.2 * t ? 0 : 1;
}
