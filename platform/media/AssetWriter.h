#pragma once
// Writes a QuickTime movie: one video input (H.264, HEVC Main or ProRes 422) fed BGRA
// pixel buffers, one optional audio input (AAC, 128 kbit/s, 44.1 kHz, stereo) fed PCM,
// and metadata items. The movie is written beside the destination under a temporary
// name and only renamed into place once it is complete, so a failed or cancelled
// export never leaves a half-written file that looks finished.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/Block.h"
#include "platform/image/Bitmap.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"

struct AVFormatContext;
struct AVFrame;
struct AVAudioFifo;
struct SwsContext;
struct SwrContext;

namespace media {

enum class VideoCodec { H264, HEVC, ProRes422 };

struct VideoSettings {
  VideoCodec codec = VideoCodec::H264;
  int width = 0, height = 0;
  std::int64_t averageBitRate = 0;  // bits per second; ProRes has no bit rate and ignores it
  double expectedFrameRate = 30;    // a rate-control hint; frame times come from the buffers
  // Written as the track's display matrix; the pixels themselves stay as they are.
  PreferredTransform transform;
};

struct AudioSettings {
  int sampleRate = 44100;
  int channels = 2;
  std::int64_t bitRate = 128000;
};

struct WriterError {
  std::string description;
  std::string recoverySuggestion;
};

class AssetWriter {
 public:
  enum class Status { Unknown, Writing, Completed, Failed, Cancelled };
  enum class Input { Video, Audio };

  // Fails when the destination exists or its folder cannot be written.
  static std::unique_ptr<AssetWriter> create(const std::filesystem::path& destination, WriterError* error = nullptr);
  ~AssetWriter();
  AssetWriter(const AssetWriter&) = delete;
  AssetWriter& operator=(const AssetWriter&) = delete;

  bool addVideoInput(const VideoSettings& settings);
  bool addAudioInput(const AudioSettings& settings = {});
  // The source's items followed by new ones; later items with the same key win.
  void setMetadata(std::vector<MetadataItem> items) { metadata_ = std::move(items); }

  bool startWriting();
  // Source times before `start` are not written; written times begin at zero.
  void startSession(Time start) { sessionStart_ = start.seconds(); }

  // A BGRA buffer of the video size from the adaptor's pool; it goes back to the pool
  // when the last copy of the bitmap is dropped.
  img::Bitmap makePixelBuffer();
  bool appendPixelBuffer(const img::Bitmap& buffer, Time presentationTime);
  bool appendAudio(const AudioSample& sample);

  bool isReadyForMoreMediaData(Input input) const;
  // Calls `more` on `queue` again and again while the input is ready for data and not
  // finished; `more` appends what it has and marks the input finished at its end.
  // The writer and the queue must outlive the turns: let the queue drain before either goes.
  void requestMediaDataWhenReady(Input input, dispatch::Queue& queue, std::function<void()> more);
  void markAsFinished(Input input);

  // Flushes the encoders, completes the movie and moves it into place, then calls
  // `done` (on this thread) with the final status.
  void finishWriting(const std::function<void(Status)>& done);
  // Stops and removes the partial file.
  void cancelWriting();

  Status status() const { return status_; }
  const WriterError& error() const { return error_; }
  const std::filesystem::path& destination() const { return destination_; }

 private:
  struct Encoder;
  struct PixelPool;
  AssetWriter() = default;
  bool fail(const std::string& description, const std::string& suggestion);
  bool encode(Encoder& e, AVFrame* frame);
  bool encodeQueuedAudio(bool flush);
  void discardPartialFile();

  std::filesystem::path destination_, partial_;
  AVFormatContext* format_ = nullptr;
  std::unique_ptr<Encoder> video_, audio_;
  std::shared_ptr<PixelPool> pool_;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerRate_ = 0, resamplerChannels_ = 0;
  AVAudioFifo* fifo_ = nullptr;
  std::int64_t lastVideoPts_ = -1, videoFrameInterval_ = 1;  // in the video time base
  std::int64_t audioSamplesWritten_ = 0;
  std::int64_t audioStart_ = -1;  // the first audio sample's place, in output samples
  std::vector<MetadataItem> metadata_;
  double sessionStart_ = 0;
  std::atomic<Status> status_ = Status::Unknown;
  WriterError error_;
  mutable std::mutex mutex_;  // the muxer is shared by both inputs' queues
};

}  // namespace media
