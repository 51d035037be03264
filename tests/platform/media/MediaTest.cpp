/*
 * Checks opening, reading and thumbnailing of clips that the ffmpeg command line makes on the spot
 * in a temporary directory. Each test makes its clip, opens it as an asset, and then asks the
 * asset for tracks and metadata, pulls samples through a reader, or copies single frames. A reader
 * needs its outputs, and any output size, set before startReading, and is then drained until it
 * yields nothing. Expected values follow from the generator options, with tolerances for lossy
 * coding and for audio that comes in whole codec frames. The helpers add what the command line
 * lacks: a rotated copy of a clip and the raw bytes that get damaged.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/FrameGrabber.h"
#include "tests/platform/media/Clips.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::TempDir;
using media_test::kVideoAndAudio;
using media_test::makeClip;

namespace {

// Copies `in` to `out` with the video track marked to be shown turned `clockwise` degrees
// (FFmpeg's command line of this version cannot set the display matrix).
bool remuxRotated(const fs::path& in, const fs::path& out, int clockwise) {
  AVFormatContext* input = nullptr;
  // A failed open leaves nothing to free, so this is the one early return; later failures go
  // through `ok` to the shared cleanup.
  if (avformat_open_input(&input, in.c_str(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(input, nullptr);
  AVFormatContext* output = nullptr;
  avformat_alloc_output_context2(&output, nullptr, nullptr, out.c_str());
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* s = avformat_new_stream(output, nullptr);
    avcodec_parameters_copy(s->codecpar, input->streams[i]->codecpar);
    // A codec tag belongs to the container it was read from. Zero lets the output's muxer choose
    // its own, where a copied tag could make it refuse the header.
    s->codecpar->codec_tag = 0;
    s->time_base = input->streams[i]->time_base;
    av_dict_copy(&s->metadata, input->streams[i]->metadata, 0);
    if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      // The display matrix is nine 32-bit integers, hence 36 bytes. The stream owns the buffer, so
      // it is not freed here, and it must be filled before the header is written.
      auto* matrix = reinterpret_cast<std::int32_t*>(av_stream_new_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
      // In this FFmpeg version the setter's angle is the one a phone's portrait matrix has.
      av_display_rotation_set(matrix, clockwise);
    }
  }
  av_dict_copy(&output->metadata, input->metadata, 0);
  AVDictionary* options = nullptr;
  // Without this flag the MOV muxer drops keys it does not know, and the
  // com.apple.quicktime.creationdate that the caller checks would be lost in the copy.
  av_dict_set(&options, "movflags", "use_metadata_tags", 0);
  bool ok = avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(output, &options) >= 0;
  av_dict_free(&options);
  AVPacket* packet = av_packet_alloc();
  while (ok && av_read_frame(input, packet) >= 0) {
    // Writing the header may have replaced the time base asked for above, so timestamps are
    // converted to the one the output stream has now.
    av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                         output->streams[packet->stream_index]->time_base);
    // The call takes over the packet's data and leaves the packet blank, so the same one can be
    // read into again without an unref.
    ok = av_interleaved_write_frame(output, packet) >= 0;
  }
  av_packet_free(&packet);
  // For a MOV the trailer writes the sample index, without which the copy could not be opened. It
  // has to come before the file is closed.
  if (ok) av_write_trailer(output);
  // The file handle hangs on the output context, so it is closed before that context is freed.
  avio_closep(&output->pb);
  avformat_free_context(output);
  avformat_close_input(&input);
  return ok;
}

std::vector<std::uint8_t> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The clip is made in two steps, since the rotation can only be added by the remux. Title and
// creation date therefore have to survive both writes to be found at the end.
TEST(MediaAsset, TracksSizesRatesTransformAndMetadata) {
  TempDir dir;
  const fs::path plain = makeClip(dir, "plain.mov", kVideoAndAudio,
                                  "-c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 "
                                  "-metadata title=Harbour -movflags use_metadata_tags "
                                  "-metadata com.apple.quicktime.creationdate=2021-03-05T10:20:30+0100");
  ASSERT_FALSE(plain.empty()) << "ffmpeg could not make the clip";
  const fs::path clip = dir / "clip.mov";
  ASSERT_TRUE(remuxRotated(plain, clip, 90));
  std::string error;
  const auto asset = media::Asset::open(clip, &error);
  ASSERT_TRUE(asset) << error;
  // AAC comes in frames of 1024 samples, so a second of 44100 is not a whole number of them: 44
  // frames last about 1.02 s.
  EXPECT_NEAR(asset->duration().seconds(), 1.0, 0.1);
  const media::Track* video = asset->firstTrack(media::Track::Type::Video);
  const media::Track* audio = asset->firstTrack(media::Track::Type::Audio);
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(video->codec, "h264");
  EXPECT_EQ(video->naturalWidth, 320);
  EXPECT_EQ(video->naturalHeight, 240);
  // Still 320 after the quarter turn: the presentation size is given before the rotation, which is
  // reported separately in preferredTransform.
  EXPECT_DOUBLE_EQ(video->presentationWidth, 320);
  EXPECT_NEAR(video->nominalFrameRate, 30, 0.01);
  EXPECT_GT(video->estimatedDataRate, 0);
  // A phone's portrait matrix: shown turned a quarter clockwise.
  EXPECT_DOUBLE_EQ(video->preferredTransform.a, 0);
  // For 90 degrees a and d are the cosine, 0, while b is the sine, 1, and c its negative. A turn
  // the other way would swap the signs of b and c.
  EXPECT_DOUBLE_EQ(video->preferredTransform.b, 1);
  EXPECT_DOUBLE_EQ(video->preferredTransform.c, -1);
  EXPECT_DOUBLE_EQ(video->preferredTransform.d, 0);
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(audio->sampleRate, 44100);
  const auto created = asset->creationDate();
  ASSERT_TRUE(created);
  // The tag says 10:20:30 at +0100, so one hour comes off. Ignoring the offset would give
  // 1614939630.
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*created), 1614936030);  // 09:20:30 UTC
  bool titled = false;
  for (const auto& item : asset->metadata("common")) titled = titled || (item.key == "title" && item.value == "Harbour");
  EXPECT_TRUE(titled);
  EXPECT_TRUE(asset->playable());

  // Keys load asynchronously; once the file is gone they fail.
  std::promise<std::vector<media::KeyStatus>> loaded;
  asset->loadValuesAsynchronously({"tracks", "duration", "playable"},
                                  [&](std::vector<media::KeyStatus> s, std::string) { loaded.set_value(s); });
  // Waiting on the future keeps the promise and the captured references alive until the callback
  // has run, on whatever thread that is. One status is expected for each of the three keys.
  EXPECT_EQ(loaded.get_future().get(), std::vector<media::KeyStatus>(3, media::KeyStatus::Loaded));
  // "tracks" has already loaded once, so the next call must look at the file again rather than
  // repeat its earlier result.
  fs::remove(clip);
  std::promise<std::string> failed;
  asset->loadValuesAsynchronously({"tracks"}, [&](std::vector<media::KeyStatus> s, std::string e) {
    // Any status other than Failed becomes an empty string, so the one check below covers both the
    // status and the presence of a message.
    failed.set_value(s.at(0) == media::KeyStatus::Failed ? e : "");
  });
  EXPECT_FALSE(failed.get_future().get().empty());
}

TEST(MediaReader, FramesAndAudioComeOutWithTheirTimes) {
  TempDir dir;
  const fs::path clip = makeClip(dir, "clip.mp4", kVideoAndAudio, "-c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2");
  ASSERT_FALSE(clip.empty());
  const auto asset = media::Asset::open(clip);
  ASSERT_TRUE(asset);
  std::string error;
  auto reader = media::AssetReader::create(*asset, &error);
  ASSERT_TRUE(reader) << error;
  ASSERT_TRUE(reader->addVideoOutput());
  ASSERT_TRUE(reader->addAudioOutput());
  ASSERT_TRUE(reader->startReading());
  int frames = 0;
  // Starts below zero so that a first frame at time 0 passes the strictly increasing check.
  double previous = -1;
  std::size_t audioFrames = 0;
  // Alternate as the two channels of an export would.
  for (;;) {
    auto v = reader->copyNextVideoSample();
    auto a = reader->copyNextAudioSample();
    if (v) {
      EXPECT_EQ(v->pixelBuffer.format(), img::PixelFormat::BGRA8);
      EXPECT_EQ(v->pixelBuffer.width(), 320);
      EXPECT_GT(v->presentationTime.seconds(), previous);
      EXPECT_NEAR(v->duration.seconds(), 1.0 / 30, 1e-3);
      previous = v->presentationTime.seconds();
      ++frames;
    }
    if (a) {
      EXPECT_EQ(a->channels, 2);
      // The samples of the two channels are interleaved, so half the count is the number of audio
      // frames.
      audioFrames += a->pcm.size() / 2;
    }
    // The tracks may end at different times. Only a round in which neither gives a sample ends the
    // loop, so a finished track is asked again and must keep returning nothing.
    if (!v && !a) break;
  }
  EXPECT_EQ(reader->status(), media::AssetReader::Status::Completed) << reader->error();
  EXPECT_EQ(frames, 30);
  // The margin is two AAC frames of 1024 samples, for the padding at the ends of the track.
  EXPECT_NEAR(double(audioFrames), 44100, 2048);
}

TEST(MediaReader, ClosingWhileFramesAreDecodedAheadStopsTheDecoding) {
  // The reader decodes ahead of the caller; closing it after a frame, or before asking for
  // any, must neither wait for the rest of the clip nor leave its thread running.
  TempDir dir;
  const fs::path clip = makeClip(dir, "long.mp4", "-f lavfi -i testsrc2=size=640x360:rate=30:duration=4",
                                 "-c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(clip.empty());
  const auto asset = media::Asset::open(clip);
  ASSERT_TRUE(asset);
  for (const int wanted : {0, 1, 3}) {
    auto reader = media::AssetReader::create(*asset);
    ASSERT_TRUE(reader && reader->addVideoOutput() && reader->startReading());
    for (int i = 0; i < wanted; ++i) ASSERT_TRUE(reader->copyNextVideoSample()) << i;
    // At most 3 of the clip's 120 frames have been taken, so the reader must not report
    // completion, however far it has decoded ahead.
    EXPECT_EQ(reader->status(), media::AssetReader::Status::Reading);
    reader.reset();
  }
}

TEST(MediaReader, ColourMatricesAndRangesAreConverted) {
  // A pure red clip stored with the BT.601 matrix in full range, and with BT.709 in
  // limited range in 8 and 10 bits: each must come back red, at its own size and scaled
  // down for a preview (which converts after scaling).
  TempDir dir;
  struct Case { const char* name; const char* options; };
  // The scale filter converts the pixels, and the colour options label the stream to match. Red
  // 204 in BT.601 full range has luma about 83 and Cr about 214; decoded with BT.709's factor
  // 1.5748 instead of 1.402 it would come back near 219, well outside the tolerance of 6.
  const Case cases[] = {
      {"bt709-limited.mp4", "-c:v libx264 -pix_fmt yuv420p -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709 -vf scale=out_color_matrix=bt709:out_range=tv"},
      {"bt601-full.mp4", "-c:v libx264 -pix_fmt yuvj420p -color_range pc -colorspace smpte170m -vf scale=out_color_matrix=bt601:out_range=pc"},
      {"bt709-10bit.mp4", "-c:v libx264 -pix_fmt yuv420p10le -color_range tv -colorspace bt709 -vf scale=out_color_matrix=bt709:out_range=tv"},
  };
  for (const Case& c : cases) {
    const fs::path clip = makeClip(dir, c.name, "-f lavfi -i color=c=0xCC2020:size=320x240:rate=10:duration=0.3", c.options);
    ASSERT_FALSE(clip.empty()) << c.name;
    const auto asset = media::Asset::open(clip);
    for (const int width : {320, 150}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << width << " wide");
      auto reader = media::AssetReader::create(*asset);
      ASSERT_TRUE(reader && reader->addVideoOutput());
      reader->setVideoOutputSize(width, width * 3 / 4);
      ASSERT_TRUE(reader->startReading());
      const auto frame = reader->copyNextVideoSample();
      ASSERT_TRUE(frame) << reader->error();
      ASSERT_EQ(frame->pixelBuffer.width(), width);
      // The middle pixel: row 120, column 160 at full size, and row 56, column 75 of the 150 x 112
      // preview.
      const std::uint8_t* p = frame->pixelBuffer.row(width * 3 / 8) + width / 2 * 4;  // B, G, R, A
      EXPECT_NEAR(p[2], 0xCC, 6);
      EXPECT_NEAR(p[1], 0x20, 6);
      EXPECT_NEAR(p[0], 0x20, 6);
      EXPECT_EQ(p[3], 255);
    }
  }
}

// Damage may be noticed at any stage, or not at all. What counts is that a refused open explains
// itself and that a started reader reaches an end.
TEST(MediaReader, DamagedFilesGiveErrorsNotCrashes) {
  TempDir dir;
  const fs::path clip = makeClip(dir, "good.mp4", kVideoAndAudio, "-c:v libx264 -pix_fmt yuv420p -c:a aac");
  ASSERT_FALSE(clip.empty());
  const std::vector<std::uint8_t> good = readBytes(clip);
  std::mt19937 random(4);
  const auto tryRead = [&](const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const fs::path file = dir / name;
    // The temporary stream is closed at the end of this statement, so all bytes are on disk before
    // the file is opened below.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string error;
    const auto asset = media::Asset::open(file, &error);
    if (!asset) {
      EXPECT_FALSE(error.empty()) << name;
      return;
    }
    auto reader = media::AssetReader::create(*asset, &error);
    if (!reader) return;
    const bool video = reader->addVideoOutput();
    if (!video || !reader->startReading()) return;
    int frames = 0;
    while (reader->copyNextVideoSample() && frames < 1000) ++frames;
    // A reader that ran out or failed has left Reading. One that kept delivering up to the cap of
    // 1000, from a clip of 30 frames, would still be in it and fail here.
    EXPECT_NE(reader->status(), media::AssetReader::Status::Reading) << name;
  };
  tryRead({}, "empty.mp4");
  // ffmpeg puts an MP4's index at the end unless told otherwise, so even the cut of the last 100
  // bytes damages it.
  for (std::size_t keep : {std::size_t(100), good.size() / 4, good.size() / 2, good.size() - 100})
    tryRead(std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(keep)), "cut" + std::to_string(keep) + ".mp4");
  for (int round = 0; round < 6; ++round) {
    std::vector<std::uint8_t> flipped = good;
    // The mask is between 1 and 255, never 0, so each hit really changes its byte. The fixed seed
    // repeats the same sequence of hits in every run.
    for (int k = 0; k < 40; ++k) flipped[random() % flipped.size()] ^= std::uint8_t(1 + random() % 255);
    tryRead(flipped, "flipped" + std::to_string(round) + ".mp4");
  }
  std::string error;
  EXPECT_FALSE(media::Asset::open(dir / "missing.mov", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(MediaFrames, SingleFramesForThumbnails) {
  // A clip whose brightness steps every second: the frame at 1.5 s is from the second step.
  TempDir dir;
  // With -g 30 a single key frame may serve all 30 frames, so the frame wanted at 1.5 s need not
  // be one: the grabber has to decode forward to it.
  const fs::path clip =
      makeClip(dir, "steps.mp4", "-f lavfi -i color=c=black:size=160x120:rate=10:duration=3",
               "-vf \"geq=lum='40+80*floor(T)':cb=128:cr=128\" -c:v libx264 -pix_fmt yuv420p -g 30");
  ASSERT_FALSE(clip.empty());
  const auto asset = media::Asset::open(clip);
  ASSERT_TRUE(asset);
  std::string error;
  struct Case { double at; int brightness; };
  for (const Case& c : {Case{0.0, 40}, Case{1.5, 120}, Case{2.2, 200}}) {
    const auto frame = media::copyFrameAtTime(*asset, c.at, &error);
    ASSERT_TRUE(frame) << c.at << ": " << error;
    EXPECT_EQ(frame->width(), 160);
    const std::uint8_t* p = frame->row(60) + 80 * 4;
    // Luma 16 to 219 steps above it maps to 0 to 255, so 40, 120 and 200 become about 28, 121 and
    // 214. Chroma is neutral, so green stands for all three channels.
    EXPECT_NEAR(p[1], c.brightness * 255.0 / 219 - 16 * 255.0 / 219, 8) << "at " << c.at;  // limited range
  }
  EXPECT_FALSE(media::copyFrameAtTime(*asset, 10.0, &error));
  EXPECT_FALSE(error.empty());
}

// Odd picture sizes come out whole, and frames of a variable-rate clip keep their own
// times and durations.
TEST(MediaReader, OddSizesAndVariableFrameRates) {
  TempDir dir;
  // The filter keeps frames 0 to 4 and then 8, 12 and so on to 48. 4:4:4 is used because x264 does
  // not take odd sizes in 4:2:0, and vfr stops ffmpeg from filling the gaps with duplicates.
  const fs::path clip = makeClip(dir, "vfr.mov", "-f lavfi -i testsrc=size=161x121:rate=50:duration=1",
                                 "-vf \"select='lt(n,5)+not(mod(n,4))'\" "
                                 "-fps_mode vfr -c:v libx264 -pix_fmt yuv444p");
  ASSERT_FALSE(clip.empty());
  const auto asset = media::Asset::open(clip);
  ASSERT_TRUE(asset);
  auto reader = media::AssetReader::create(*asset);
  ASSERT_TRUE(reader && reader->addVideoOutput() && reader->startReading());
  std::vector<double> times, durations;
  while (auto sample = reader->copyNextVideoSample()) {
    EXPECT_EQ(sample->pixelBuffer.width(), 161);
    EXPECT_EQ(sample->pixelBuffer.height(), 121);
    times.push_back(sample->presentationTime.seconds());
    durations.push_back(sample->duration.seconds());
  }
  // Eight frames are enough to reach past the change of spacing at the fifth, so the loop below
  // tests both.
  ASSERT_GE(times.size(), 8u);
  // Frames 20 ms apart up to 80 ms, then 80 ms apart (every fourth of the 50 per second).
  for (std::size_t i = 1; i + 1 < times.size(); ++i) {
    // A frame lasts until the next one starts, so frame 4, at 80 ms, must last 80 ms and not the
    // 20 ms before it. The last frame has no successor to compare with and is left out.
    EXPECT_NEAR(durations[i], times[i + 1] - times[i], 2e-3) << i;
    EXPECT_NEAR(times[i] - times[i - 1], i < 5 ? 0.02 : 0.08, 2e-3) << i;
  }
}
