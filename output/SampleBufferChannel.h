#pragma once
// The pump of one track: samples from the decoder to the encoder whenever the encoder
// can take more, on the channel's own queue. The video channel has every frame rendered
// by its delegate into a pixel buffer of the encoder, then decides on the cinematic
// thinning; kept frames keep their presentation times.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/dispatch/SerialQueue.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetWriter.h"

namespace orvane {

class VideoExportModule;

class AAPLSampleBufferChannel {
 public:
  // `readerMutex` guards the decoder session both channels share. Resets the thinning.
  AAPLSampleBufferChannel(media::AssetReader& reader, std::mutex& readerMutex, media::AssetWriter& writer,
                          media::AssetWriter::Input input, bool useAdaptor, std::string queueLabel);
  ~AAPLSampleBufferChannel();

  // `cinematic` and `fps` decide the thinning of a video channel. Once `cancelled` (when
  // given) is set, the channel stops before its next sample and completes.
  void startWithDelegate(VideoExportModule* delegate, bool cinematic, float fps, std::function<void()> completionHandler,
                         const std::atomic<bool>* cancelled = nullptr);
  bool finished() const { return finished_; }
  bool failed() const { return failed_; }

 private:
  void pump();
  // The decoder's next sample of this channel's track, the decoder held while it reads.
  template <class Copy>
  auto nextSample(Copy copy) {
    std::lock_guard lock(readerMutex_);
    return copy();
  }
  void callCompletionHandlerIfNecessary();

  media::AssetReader& reader_;
  std::mutex& readerMutex_;
  media::AssetWriter& writer_;
  media::AssetWriter::Input input_;
  bool useAdaptor_;
  VideoExportModule* delegate_ = nullptr;
  bool cinematic_ = false;
  float fps_ = 0;
  std::function<void()> completionHandler_;
  const std::atomic<bool>* cancelled_ = nullptr;
  std::atomic<bool> finished_{false}, failed_{false};
  std::once_flag completed_;
  dispatch::SerialQueue queue_;
};

}  // namespace orvane
