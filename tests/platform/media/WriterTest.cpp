/*
 * Writes movies with AssetWriter and reads them back with Asset and AssetReader to check the
 * result. A writer is created for a path that must be free, given its inputs and metadata,
 * started, fed with frames and sound, told that each input is finished, and then closed. The tests
 * feed it in two ways, by appending directly and by letting the writer ask for data on a serial
 * queue. Besides the movies themselves they check what is left on disk, since an export that
 * failed or was cancelled must leave nothing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>

#include "platform/dispatch/SerialQueue.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetWriter.h"
#include "tests/platform/media/Clips.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using media::AssetWriter;
using media_test::makeClip;
using testing_support::TempDir;

namespace {

// No file other than `expected` is left in the folder (no partial movies).
void expectOnlyFiles(const fs::path& folder, std::set<std::string> expected) {
  // Compares whole sets of names, so a missing file fails as surely as an extra one. Only the top
  // level of the folder is listed.
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
  EXPECT_EQ(found, expected);
}

// Fills a pool buffer with one colour (BGRA).
img::Bitmap solidFrame(AssetWriter& writer, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  // The writer needs its video input first, because the buffer takes its size from there.
  img::Bitmap buffer = writer.makePixelBuffer();
  for (int y = 0; y < buffer.height(); ++y)
    for (int x = 0; x < buffer.width(); ++x) {
      // The address is taken from row() for each line rather than computed from the width, so
      // padding at the end of rows does no harm.
      std::uint8_t* p = buffer.row(y) + 4 * x;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
    }
  return buffer;
}

}  // namespace

// The export path: a source read sample by sample, pulled by the writer's inputs on a
// serial queue, written with a rotation and the source's metadata plus new items.
TEST(MediaWriter, ReencodesAClipWithRotationAudioAndMetadata) {
  TempDir dir;
  // Mono at 48000 Hz on purpose: the export is expected to hold stereo at 44100 Hz, which a plain
  // copy of the sound would not give.
  const fs::path clip = makeClip(dir, "source.mov", media_test::kVideoAndAudio,
                                 "-c:v libx264 -pix_fmt yuv420p -c:a aac -ac 1 -ar 48000 -metadata title=Harbour");
  ASSERT_FALSE(clip.empty());
  const auto source = media::Asset::open(clip);
  ASSERT_TRUE(source);
  auto reader = media::AssetReader::create(*source);
  ASSERT_TRUE(reader && reader->addVideoOutput() && reader->addAudioOutput() && reader->startReading());

  const fs::path out = dir / "export.mov";
  media::WriterError error;
  auto writer = AssetWriter::create(out, &error);
  ASSERT_TRUE(writer) << error.description;
  // The last member is the transform, a quarter turn. It is only stored with the track, so the
  // frames are appended as they are, 320 by 240.
  media::VideoSettings video{media::VideoCodec::H264, 320, 240, 2'000'000, 30, {0, 1, -1, 0, 0, 0}};
  ASSERT_TRUE(writer->addVideoInput(video)) << writer->error().description;
  ASSERT_TRUE(writer->addAudioInput());
  // The source's items are kept and one is added, so the title checked later can only come from
  // the source.
  std::vector<media::MetadataItem> items = source->metadata();
  items.push_back({"quicktime", "com.apple.quicktime.creationdate", "2021-03-05T10:20:30+0100"});
  writer->setMetadata(items);
  // Inputs and metadata are all set before this call, which opens the writing phase.
  ASSERT_TRUE(writer->startWriting()) << writer->error().description;

  // Both blocks below use the same reader and writer without a lock. One serial queue for the two
  // keeps them from running at the same time.
  dispatch::SerialQueue queue("export");
  std::promise<void> videoDone, audioDone;
  // The block handles one frame and returns, relying on the writer to call it again while the
  // input is ready and not finished.
  writer->requestMediaDataWhenReady(AssetWriter::Input::Video, queue, [&] {
    while (writer->isReadyForMoreMediaData(AssetWriter::Input::Video)) {
      auto sample = reader->copyNextVideoSample();
      if (!sample) {
        // Finishing the input also has to stop further calls to this block, as a second
        // set_value() on the promise would throw. It comes before the promise, so the test wakes
        // up with the input already closed.
        writer->markAsFinished(AssetWriter::Input::Video);
        videoDone.set_value();
        return;
      }
      // The picture is moved into a buffer from the writer's pool, row by row, because the two
      // bitmaps may have different row lengths in memory.
      img::Bitmap buffer = writer->makePixelBuffer();
      for (int y = 0; y < buffer.height(); ++y)
        std::copy_n(sample->pixelBuffer.row(y), buffer.width() * 4, buffer.row(y));
      ASSERT_TRUE(writer->appendPixelBuffer(buffer, sample->presentationTime)) << writer->error().description;
      return;  // one frame per turn, so the audio input gets its turns too
    }
  });
  writer->requestMediaDataWhenReady(AssetWriter::Input::Audio, queue, [&] {
    // Takes one buffer of sound per call, whatever its length, and leaves the repetition to the
    // writer.
    auto sample = reader->copyNextAudioSample();
    if (!sample) {
      writer->markAsFinished(AssetWriter::Input::Audio);
      audioDone.set_value();
      return;
    }
    ASSERT_TRUE(writer->appendAudio(*sample)) << writer->error().description;
  });
  // Both inputs must be finished before finishWriting(), or frames still on their way would be
  // missing from the movie.
  videoDone.get_future().wait();
  audioDone.get_future().wait();
  AssetWriter::Status finished = AssetWriter::Status::Unknown;
  // The status is read directly afterwards without waiting, so the test relies on the handler
  // having run before finishWriting() returns.
  writer->finishWriting([&](AssetWriter::Status s) { finished = s; });
  ASSERT_EQ(finished, AssetWriter::Status::Completed) << writer->error().description;
  expectOnlyFiles(dir.path(), {"source.mov", "export.mov"});

  std::string openError;
  const auto result = media::Asset::open(out, &openError);
  ASSERT_TRUE(result) << openError;
  const media::Track* v = result->firstTrack(media::Track::Type::Video);
  const media::Track* a = result->firstTrack(media::Track::Type::Audio);
  ASSERT_TRUE(v && a);
  EXPECT_EQ(v->codec, "h264");
  EXPECT_EQ(v->naturalWidth, 320);  // pixels stay unrotated
  EXPECT_EQ(v->preferredTransform, (media::PreferredTransform{0, 1, -1, 0, 0, 0}));
  EXPECT_NEAR(v->nominalFrameRate, 30, 0.5);
  EXPECT_EQ(a->codec, "aac");
  EXPECT_EQ(a->sampleRate, 44100);
  EXPECT_EQ(a->channels, 2);
  EXPECT_NEAR(result->duration().seconds(), 1.0, 0.1);
  const auto common = result->metadata("common");
  ASSERT_FALSE(common.empty());
  EXPECT_EQ(common.front().value, "Harbour");
  ASSERT_TRUE(result->creationDate());
  // The dates are compared as instants: 10:20:30 at +0100 and 09:20:30Z are the same moment
  // written in two ways.
  EXPECT_EQ(result->creationDate(), media::parseIsoDate("2021-03-05T09:20:30Z"));

  // Frame count and colours survive the round trip.
  auto check = media::AssetReader::create(*result);
  ASSERT_TRUE(check && check->addVideoOutput() && check->startReading());
  // The source holds one second at 30 frames per second, so any other count means a frame was lost
  // or doubled on the way.
  int frames = 0;
  while (check->copyNextVideoSample()) ++frames;
  EXPECT_EQ(frames, 30);
}

TEST(MediaWriter, EachCodecWritesAPlayableMovieInItsColours) {
  struct Case {
    media::VideoCodec codec;
    const char* name;
  };
  // The name serves twice, as the label of a failure and as the codec name expected from the
  // finished track.
  for (const Case c : {Case{media::VideoCodec::H264, "h264"}, Case{media::VideoCodec::HEVC, "hevc"},
                       Case{media::VideoCodec::ProRes422, "prores"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto writer = AssetWriter::create(dir / "out.mov");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->addVideoInput({c.codec, 64, 48, 1'000'000, 10, {}})) << writer->error().description;
    ASSERT_TRUE(writer->startWriting());
    // Time{i, 10, true} stands for i tenths of a second, so the ten frames fill one second at the
    // rate given to the input.
    for (int i = 0; i < 10; ++i)
      ASSERT_TRUE(writer->appendPixelBuffer(solidFrame(*writer, 40, 160, 200), media::Time{i, 10, true}));
    writer->markAsFinished(AssetWriter::Input::Video);
    // No handler is passed; the status is read from the writer itself right after the call.
    writer->finishWriting({});
    ASSERT_EQ(writer->status(), AssetWriter::Status::Completed) << writer->error().description;

    const auto movie = media::Asset::open(dir / "out.mov");
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->firstTrack(media::Track::Type::Video)->codec, c.name);
    // Empty settings for the transform must come back as the default one, not as some turn.
    EXPECT_EQ(movie->firstTrack(media::Track::Type::Video)->preferredTransform, media::PreferredTransform{});
    auto reader = media::AssetReader::create(*movie);
    ASSERT_TRUE(reader && reader->addVideoOutput() && reader->startReading());
    const auto frame = reader->copyNextVideoSample();
    ASSERT_TRUE(frame);
    // The centre of the 64 by 48 picture, row 24 and column 32. The frame has a single colour, so
    // the small tolerance only has to cover the colour conversion and the loss in encoding.
    const std::uint8_t* p = frame->pixelBuffer.row(24) + 4 * 32;
    EXPECT_NEAR(p[0], 40, 4);
    EXPECT_NEAR(p[1], 160, 4);
    EXPECT_NEAR(p[2], 200, 4);
  }
}

TEST(MediaWriter, FailuresAndCancelsLeaveNoMovieBehind) {
  // All the cases share this folder, so the one check at the end covers what each of them left
  // behind.
  TempDir dir;
  media::WriterError error;
  {  // an existing file is never overwritten
    std::ofstream(dir / "taken.mov") << "keep me";
    EXPECT_FALSE(AssetWriter::create(dir / "taken.mov", &error));
    EXPECT_NE(error.description.find("already exists"), std::string::npos);
    EXPECT_FALSE(error.recoverySuggestion.empty());
    // The folder in this path does not exist either, and the writer must refuse it rather than
    // create it.
    EXPECT_FALSE(AssetWriter::create(dir / "missing" / "out.mov", &error));
  }
  {  // odd sizes cannot be encoded
    auto writer = AssetWriter::create(dir / "odd.mov");
    // A width of 63 is refused when the input is added, before any frame, and it puts the whole
    // writer in the failed state.
    EXPECT_FALSE(writer->addVideoInput({media::VideoCodec::H264, 63, 48, 1'000'000, 30, {}}));
    EXPECT_EQ(writer->status(), AssetWriter::Status::Failed);
  }
  {  // a frame of the wrong size fails the export and removes the partial file
    auto writer = AssetWriter::create(dir / "wrong.mov");
    ASSERT_TRUE(writer->addVideoInput({media::VideoCodec::H264, 64, 48, 1'000'000, 30, {}}));
    ASSERT_TRUE(writer->startWriting());
    // One good frame goes first, so the failure hits a movie that is already being written.
    EXPECT_TRUE(writer->appendPixelBuffer(solidFrame(*writer, 0, 0, 0), media::Time{0, 30, true}));
    const img::Bitmap other = img::Bitmap::make(32, 32, img::PixelFormat::BGRA8);
    EXPECT_FALSE(writer->appendPixelBuffer(other, media::Time{1, 30, true}));
    EXPECT_EQ(writer->status(), AssetWriter::Status::Failed);
    // A failed writer never reports itself ready, which ends a loop that feeds it for as long as
    // it is.
    EXPECT_FALSE(writer->isReadyForMoreMediaData(AssetWriter::Input::Video));
    // Finishing afterwards must not turn the failure into a success.
    writer->finishWriting({});
    EXPECT_EQ(writer->status(), AssetWriter::Status::Failed);
  }
  {  // cancelled, and a writer dropped while writing
    auto writer = AssetWriter::create(dir / "cancelled.mov");
    ASSERT_TRUE(writer->addVideoInput({media::VideoCodec::H264, 64, 48, 1'000'000, 30, {}}));
    ASSERT_TRUE(writer->startWriting());
    writer->appendPixelBuffer(solidFrame(*writer, 0, 0, 0), media::Time{0, 30, true});
    writer->cancelWriting();
    EXPECT_EQ(writer->status(), AssetWriter::Status::Cancelled);
    // This writer is neither finished nor cancelled. It goes out of scope while writing, so its
    // destructor has to clear away the partial file.
    auto dropped = AssetWriter::create(dir / "dropped.mov");
    ASSERT_TRUE(dropped->addVideoInput({media::VideoCodec::H264, 64, 48, 1'000'000, 30, {}}));
    ASSERT_TRUE(dropped->startWriting());
  }
  {  // a file that takes the name while the movie is written is kept, not replaced
    auto writer = AssetWriter::create(dir / "late.mov");
    ASSERT_TRUE(writer->addVideoInput({media::VideoCodec::H264, 64, 48, 1'000'000, 30, {}}));
    ASSERT_TRUE(writer->startWriting());
    writer->appendPixelBuffer(solidFrame(*writer, 0, 0, 0), media::Time{0, 30, true});
    // The name was free when the writer was created, so checking only then is not enough; it has
    // to be looked at again when the movie is put in place.
    std::ofstream(dir / "late.mov") << "someone else's";
    writer->finishWriting({});
    EXPECT_EQ(writer->status(), AssetWriter::Status::Failed);
    EXPECT_NE(writer->error().description.find("appeared"), std::string::npos);
    std::ifstream kept(dir / "late.mov");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
  }
  // Both remaining files were made by the test itself. Nothing is left of odd, wrong, cancelled or
  // dropped, nor of the movie meant for late.mov.
  expectOnlyFiles(dir.path(), {"taken.mov", "late.mov"});
}

TEST(MediaWriter, PixelBuffersReturnToThePool) {
  TempDir dir;
  auto writer = AssetWriter::create(dir / "pool.mov");
  ASSERT_TRUE(writer->addVideoInput({media::VideoCodec::H264, 64, 48, 1'000'000, 30, {}}));
  // Holds only the address, for comparison; it is not read through once the buffer has gone back.
  const std::uint8_t* first = nullptr;
  {
    img::Bitmap buffer = writer->makePixelBuffer();
    EXPECT_EQ(buffer.format(), img::PixelFormat::BGRA8);
    EXPECT_EQ(buffer.width(), 64);
    first = buffer.data();
  }
  // The buffer above was released at the end of its block, so the pool must hand out the same
  // memory again instead of allocating more.
  EXPECT_EQ(writer->makePixelBuffer().data(), first);
  // While this one is held, its memory is in use and the next request must get a different buffer,
  // or two frames would overwrite each other.
  img::Bitmap held = writer->makePixelBuffer();
  EXPECT_NE(writer->makePixelBuffer().data(), held.data());
}
