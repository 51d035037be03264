#pragma once
// Reads an asset's samples: video decoded to 32-bit BGRA pixel buffers (BT.709 colour;
// sources in other matrices or ranges are converted), audio to interleaved float PCM,
// each with its presentation time and duration, within a time range.
//
// Video is decoded a few frames ahead on a thread of the reader's own, from the first
// request on, so that decoding and converting the next frames overlaps whatever the caller
// does with the current one. The calls themselves are made from one thread at a time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameConverter.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace media {

struct VideoSample {
  img::Bitmap pixelBuffer;  // BGRA8, sRGB-encoded (BT.709), owns the decoded frame's memory
  Time presentationTime;
  Time duration;
};

struct AudioSample {
  std::vector<float> pcm;  // interleaved
  int channels = 0;
  int sampleRate = 0;
  Time presentationTime;
  Time duration;
};

class AssetReader {
 public:
  enum class Status { Unknown, Reading, Completed, Failed };

  static std::unique_ptr<AssetReader> create(const Asset& asset, std::string* error = nullptr);
  ~AssetReader();
  AssetReader(const AssetReader&) = delete;
  AssetReader& operator=(const AssetReader&) = delete;

  void setTimeRange(const TimeRange& range) { range_ = range; }
  // Video frames converted at this size instead of their own (0 x 0: their own), for a
  // preview that shows them smaller: scaling before the colour conversion costs less than
  // converting the whole frame. May be changed while reading, from any thread; frames
  // already decoded ahead keep the size they were made at.
  void setVideoOutputSize(int width, int height);
  bool addVideoOutput();
  bool addAudioOutput();
  bool startReading();

  // The next sample, or nothing at the end (status Completed) or on an error (Failed).
  std::optional<VideoSample> copyNextVideoSample();
  std::optional<AudioSample> copyNextAudioSample();

  // Completed once every output has delivered its last sample.
  Status status() const { return status_; }
  const std::string& error() const { return error_; }

 private:
  struct Stream;
  AssetReader() = default;
  bool fail(const std::string& why);
  // Reads packets until `wanted` has one queued (false on an error, recorded on `wanted`).
  // The caller holds demuxer_.
  bool fillQueueLocked(Stream& wanted);
  bool openDecoder(Stream& s, int index);

  // Gives the stream's decoder its next packet, or the end-of-stream flush.
  enum class Feed { Fed, Ended, Failed };
  Feed feed(Stream& s);
  std::optional<VideoSample> videoEnded();
  std::optional<VideoSample> decodeNextVideoSample();
  bool receiveFrameInRange(Stream& s, AVFrame* frame, double& pts);
  std::optional<AudioSample> audioEnded();

  // A frame decoded ahead; no sample is the end of the track, or its failure when
  // `failure` says why.
  struct DecodedVideo {
    std::optional<VideoSample> sample;
    std::string failure;
  };
  void decodeVideoAhead();
  bool handOver(DecodedVideo decoded);  // false once the reader is closing
  void stopDecodingAhead();

  AVFormatContext* format_ = nullptr;
  std::unique_ptr<Stream> video_, audio_;
  TimeRange range_ = TimeRange::everything();
  Status status_ = Status::Unknown;
  std::string error_;
  std::mutex demuxer_;    // the container, endOfFile_ and both streams' packet queues
  bool endOfFile_ = false;
  FrameConverter converter_;  // the video thread's own
  std::atomic<std::uint64_t> outputSize_{0};  // width << 32 | height, one value so that both change together
  SwrContext* resampler_ = nullptr;

  std::thread videoThread_;
  std::mutex aheadMutex_;  // ahead_ and closing_
  std::condition_variable aheadChanged_;
  std::deque<DecodedVideo> ahead_;
  bool closing_ = false;
};

}  // namespace media
