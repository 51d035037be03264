#include "output/SampleBufferChannel.h"

#include "output/VideoExportModule.h"
#include "output/VideoExportSettings.h"

namespace orvane {

AAPLSampleBufferChannel::AAPLSampleBufferChannel(media::AssetReader& reader, std::mutex& readerMutex,
                                                 media::AssetWriter& writer, media::AssetWriter::Input input,
                                                 bool useAdaptor, std::string queueLabel)
    : reader_(reader), readerMutex_(readerMutex), writer_(writer), input_(input), useAdaptor_(useAdaptor),
      queue_(std::move(queueLabel)) {
  CinematicThinning::reset();
}

// The queue finishes what it holds before the channel's members go.
AAPLSampleBufferChannel::~AAPLSampleBufferChannel() = default;

void AAPLSampleBufferChannel::startWithDelegate(VideoExportModule* delegate, bool cinematic, float fps,
                                                std::function<void()> completionHandler,
                                                const std::atomic<bool>* cancelled) {
  delegate_ = delegate;
  cancelled_ = cancelled;
  cinematic_ = cinematic;
  fps_ = fps;
  completionHandler_ = std::move(completionHandler);
  writer_.requestMediaDataWhenReady(input_, queue_, [this] { pump(); });
}

void AAPLSampleBufferChannel::pump() {
  if (finished_) return;
  bool done = false;
  while (writer_.isReadyForMoreMediaData(input_) && !failed_) {
    if (cancelled_ && *cancelled_) {
      done = true;
      break;
    }
    if (useAdaptor_) {
      const std::optional<media::VideoSample> sample = nextSample([this] { return reader_.copyNextVideoSample(); });
      if (!sample) {
        done = true;
        break;
      }
      img::Bitmap buffer = writer_.makePixelBuffer();
      if (delegate_ && !buffer.empty()) delegate_->sampleBufferChannelDidReadSampleBuffer(*sample, buffer);
      // Decided after rendering, as every frame's render is part of the look's timing.
      const bool drop = CinematicThinning::dropNextFrame(cinematic_, fps_);
      if (!drop && !writer_.appendPixelBuffer(buffer, sample->presentationTime)) failed_ = true;
    } else {
      const std::optional<media::AudioSample> sample = nextSample([this] { return reader_.copyNextAudioSample(); });
      if (!sample) {
        done = true;
        break;
      }
      if (!writer_.appendAudio(*sample)) failed_ = true;
    }
  }
  // The encoder stopped taking data (the other track's append failed): this track can
  // go no further either, and must still complete for the export to end.
  if (!done && writer_.status() != media::AssetWriter::Status::Writing) failed_ = true;
  if (done || failed_) callCompletionHandlerIfNecessary();
}

void AAPLSampleBufferChannel::callCompletionHandlerIfNecessary() {
  // finished_ is set before the input is marked, so a further pump call returns before it reads or
  // appends.
  std::call_once(completed_, [this] {
    finished_ = true;
    writer_.markAsFinished(input_);
    if (completionHandler_) completionHandler_();
  });
}

}  // namespace orvane
