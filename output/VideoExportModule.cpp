/*
 * Turns an asset into a new movie file and hands it to the photo library. setupExportAndStart()
 * loads the asset's values, then on the serial queue builds a reader, a writer and a channel for
 * the audio and video tracks found. Video frames come back through
 * sampleBufferChannelDidReadSampleBuffer() to be filtered. The last channel to finish returns
 * control to the serial queue, which picks between cancel, failure and completing the file. Every
 * ending swaps the delegate pointer for null as it reports, so a second one is not heard.
 */
#include "output/VideoExportModule.h"

#include "output/DeviceCapabilities.h"
#include "output/ExportFiles.h"
#include "output/SampleBufferChannel.h"
#include "output/VideoExportSettings.h"
#include "output/VideoLibrarySave.h"
#include "pipeline/FilterChain.h"
#include "pipeline/GrainStage.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/diag/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Uuid.h"

namespace orvane {

VideoExportModule::VideoExportModule(PipelineStateManager& state, std::shared_ptr<photos::Library> library,
                                     VideoExportModuleDelegate* delegate)
    : state_(state), library_(std::move(library)), delegate_(delegate) {}

VideoExportModule::~VideoExportModule() {
  // The queues run out before the sessions they use go.
  serializationQueue_.reset();
  // The channels work on the reader, the writer and readerMutex_, so they go while those members
  // still exist.
  videoChannel_.reset();
  audioChannel_.reset();
}

std::filesystem::path VideoExportModule::outputURLForNewExport() {
  return foundation::temporaryDirectory() / ("Orvane-VIDEO-" + foundation::makeUuid() + ".MOV");
}

void VideoExportModule::setupExportAndStart(std::shared_ptr<media::Asset> asset, const std::filesystem::path& outputURL,
                                            const std::string& lookupDisplayName, std::optional<photos::Asset> pickerAsset,
                                            int delegateMethodIdentifier) {
  assetLocalIdentifier_.clear();
  pickerAsset_ = std::move(pickerAsset);
  delegateMethodIdentifier_ = delegateMethodIdentifier;
  asset_ = std::move(asset);
  outputURL_ = outputURL;
  lookupDisplayName_ = lookupDisplayName;
  serializationQueue_ = std::make_unique<dispatch::SerialQueue>("VideoExportModule serialization queue");
  // Called on the caller's thread before any work is queued, so the delegate hears of the start
  // before any end.
  if (auto* d = delegate_.load()) d->videoExportStarted();
  if (!asset_) {
    // Reported from the queue, as the other set-up failures are, and not from inside the caller's
    // own call.
    serializationQueue_->async([this] { finishWithError("There is no video to export.", ""); });
    return;
  }
  // The callback only hops to the serial queue, so set-up, its failures and the final decision run
  // one after another there.
  asset_->loadValuesAsynchronously({"tracks", "duration"}, [this](std::vector<media::KeyStatus> status, std::string error) {
    serializationQueue_->async([this, status, error] {
      // A cancel during loading ends here, before a reader or writer exists; finishCancelled()
      // allows for the missing writer.
      if (cancelled_) return finishCancelled();
      // The statuses follow the order of the requested keys, tracks then duration. The size test
      // guards both index reads.
      if (status.size() < 2 || status[0] != media::KeyStatus::Loaded || status[1] != media::KeyStatus::Loaded)
        return finishWithError(error.empty() ? "The video could not be read." : error, "");
      timeRange_ = {media::Time{0, 600, true}, asset_->duration()};
      // Movies kept for an earlier share go now. This has to come before set-up, which creates the
      // new movie in the same directory.
      HelperManager::ClearTmpDirectory();
      std::string why;
      // Reading starts only if set-up succeeded, and whichever step failed has left its reason in
      // `why`.
      if (!setUpReaderAndWriter(why) || !startReadingAndWriting(why)) finishWithError(why, "");
    });
  });
}

// Builds the reader and writer, then adds an output, an input and a channel for each kind of track
// present. On false, `error` holds the reason and the caller ends the export; whatever was already
// created is left for that ending to cancel.
bool VideoExportModule::setUpReaderAndWriter(std::string& error) {
  assetReader_ = media::AssetReader::create(*asset_, &error);
  if (!assetReader_) return false;
  media::WriterError writerError;
  assetWriter_ = media::AssetWriter::create(outputURL_, &writerError);
  if (!assetWriter_) {
    error = writerError.description;
    return false;
  }
  assetWriter_->setMetadata(exportMovieMetadata(asset_->metadata(), lookupDisplayName_));

  // The encoder's reason when it gave one, else the decoder's.
  const auto sessionError = [&] {
    error = assetWriter_->error().description.empty() ? assetReader_->error() : assetWriter_->error().description;
    return false;
  };
  const media::Track* audio = asset_->firstTrack(media::Track::Type::Audio);
  const media::Track* video = asset_->firstTrack(media::Track::Type::Video);
  media::VideoCodec codec = videoCodecForCode(state_.videoExportOption, HelperManager::isA9Chip());
  if (video) {
    width_ = video->naturalWidth;
    height_ = video->naturalHeight;
    state_.originalFps = float(video->nominalFrameRate);
    // Thinning compares its counter with fps / (fps - 24): 30 fps gives 30 / 6 = 5, but 24 fps
    // would divide by zero and lower rates turn negative. The switch is cleared in the shared
    // state, not in a copy for this export.
    if (state_.originalFps < 25) state_.useCinematicFps = false;
  }
  // A missing track counts as 0, so a silent video adds nothing to the bit rate worked out below.
  audioBitrate_ = audio ? float(audio->estimatedDataRate) : 0;
  videoBitrate_ = video ? float(video->estimatedDataRate) : 0;

  if (audio) {
    if (!assetReader_->addAudioOutput() || !assetWriter_->addAudioInput()) return sessionError();
    audioChannel_ = std::make_unique<AAPLSampleBufferChannel>(*assetReader_, readerMutex_, *assetWriter_,
                                                              media::AssetWriter::Input::Audio, false,
                                                              "AAPLSampleBufferChannel audio serialization queue");
  }
  if (video) {
    videoSettings_.codec = codec;
    // The presentation dimensions of the format, else the natural size.
    videoSettings_.width = int(video->presentationWidth > 0 ? video->presentationWidth : video->naturalWidth);
    videoSettings_.height = int(video->presentationHeight > 0 ? video->presentationHeight : video->naturalHeight);
    const double factor = videoBitRateFactor(state_.videoExportOption, HelperManager::DoesGrainHaveNegativeScale(state_));
    // Outside ProRes, a 20,000,000 bit/s source with 128,000 bit/s audio and factor 0.75 gives
    // 15,128,000. Fine grain makes the factor 2.25 and the result 45,128,000.
    videoSettings_.averageBitRate = videoAverageBitRate(codec, videoBitrate_, factor, audioBitrate_);
    // A track that states no frame rate is announced to the encoder as 30.
    videoSettings_.expectedFrameRate = video->nominalFrameRate > 0 ? video->nominalFrameRate : 30;
    videoSettings_.transform = rotationForTrack(video->preferredTransform);
    if (!assetReader_->addVideoOutput() || !assetWriter_->addVideoInput(videoSettings_)) return sessionError();
    videoChannel_ = std::make_unique<AAPLSampleBufferChannel>(*assetReader_, readerMutex_, *assetWriter_,
                                                              media::AssetWriter::Input::Video, true,
                                                              "AAPLSampleBufferChannel video serialization queue");
  }
  return true;
}

// Starts the reader, the writer and the channels, then returns while the channels work on. A false
// return comes before any channel has started, so the caller can report the failure without a
// channel finishing later.
bool VideoExportModule::startReadingAndWriting(std::string& error) {
  assetReader_->setTimeRange(timeRange_);
  if (!assetReader_->startReading()) {
    error = assetReader_->error();
    return false;
  }
  if (!assetWriter_->startWriting()) {
    error = assetWriter_->error().description;
    return false;
  }
  assetWriter_->startSession(timeRange_.start);
  // Counts the channels still at work. It is shared because each channel gets its own copy of
  // channelDone: with audio and video it starts at 2, the first to finish leaves 1 and returns,
  // the second reaches 0 and goes on.
  auto remaining = std::make_shared<std::atomic<int>>(int(audioChannel_ != nullptr) + int(videoChannel_ != nullptr));
  const auto channelDone = [this, remaining] {
    if (--*remaining > 0) return;
    serializationQueue_->async([this] {
      // The deciding point between cancel and finish: a cancel accepted earlier is honoured here,
      // and from now on cancelExport() returns false.
      if (takeCancel()) return finishCancelled();
      // Tested before the file is completed, so a decoder that broke off midway does not end as a
      // shortened movie reported as a success.
      if (assetReader_->status() == media::AssetReader::Status::Failed)
        return readingAndWritingDidFinishSuccessfully(false, assetReader_->error(), "");
      assetWriter_->finishWriting([this](media::AssetWriter::Status status) {
        if (status == media::AssetWriter::Status::Completed)
          readingAndWritingDidFinishSuccessfully(true, "", "");
        else
          readingAndWritingDidFinishSuccessfully(false, assetWriter_->error().description,
                                                 assetWriter_->error().recoverySuggestion);
      });
    });
  };
  // With no channel, channelDone would never be called and the export would never end.
  if (*remaining == 0) {
    error = "The video has no tracks to export.";
    return false;
  }
  const bool cinematic = state_.useCinematicFps;
  // Audio reports to this module only when there is no video; otherwise both channels would send
  // progress and the figure would jump between them. Both get the address of cancelled_, so one
  // flag reaches the two of them.
  if (audioChannel_)
    audioChannel_->startWithDelegate(videoChannel_ ? nullptr : this, cinematic, state_.originalFps, channelDone, &cancelled_);
  if (videoChannel_) videoChannel_->startWithDelegate(this, cinematic, state_.originalFps, channelDone, &cancelled_);
  return true;
}

void VideoExportModule::sampleBufferChannelDidReadSampleBuffer(const media::VideoSample& sample, img::Bitmap& output) {
  // Progress is measured at the end of the sample: one at 4.0 s lasting 0.5 s in a 9 s movie gives
  // 4.5 / 9 = 0.5. The division is made only for a valid duration above zero.
  double progress = sample.presentationTime.seconds() - timeRange_.start.seconds();
  if (sample.duration.valid) progress += sample.duration.seconds();
  if (timeRange_.duration.valid && timeRange_.duration.seconds() > 0) progress /= timeRange_.duration.seconds();
  if (auto* d = delegate_.load()) d->videoExportProgressUpdate(progress);
  // A sample without pixels, such as audio, counts for progress only.
  if (!sample.pixelBuffer.empty() && !output.empty()) adjustPixelBuffer(sample.pixelBuffer, output);
}

void VideoExportModule::adjustPixelBuffer(const img::Bitmap& source, img::Bitmap& output) {
  const img::Image frame = img::Image::fromBitmap(source);
  const img::Image processed = HelperManager::processCoreImageFiltersInnerFunction(true, state_, frame, false);
  // Without a filtered image or a render context the output buffer is left as it was handed in.
  // Neither this nor a failed render, which is only logged, stops the export.
  if (!processed || !state_.context) return;
  std::string error;
  if (!state_.context->render(processed, {0, 0, width_, height_}, output, &error))
    diag::log("A video frame could not be rendered: " + error);
}

void VideoExportModule::finishWithError(const std::string& description, const std::string& recovery) {
  readingAndWritingDidFinishSuccessfully(false, description, recovery);
}

// The mutex makes the test and the set one step against takeCancel(): either the cancel is in
// before the decision and is seen there, or the caller gets false. True does not mean the work has
// stopped yet; the delegate is told later.
bool VideoExportModule::cancelExport() {
  std::lock_guard lock(cancelMutex_);
  if (pastCancelling_) return false;
  cancelled_ = true;
  return true;
}

// May be called again: once pastCancelling_ is set, cancelled_ can no longer change, so the answer
// stays the same.
bool VideoExportModule::takeCancel() {
  std::lock_guard lock(cancelMutex_);
  pastCancelling_ = true;
  return cancelled_;
}

void VideoExportModule::finishCancelled() {
  takeCancel();
  // The writer gives up its file before the directory is cleared.
  if (assetWriter_) assetWriter_->cancelWriting();
  HelperManager::ClearTmpDirectory();
  if (auto* d = delegate_.exchange(nullptr)) d->videoExportCancelled();
}

// The common end for failures and for a completed file. A failure is cleaned up and reported at
// once; a completed movie goes on to the library save, and its report waits for ExportFinalizer().
void VideoExportModule::readingAndWritingDidFinishSuccessfully(bool success, const std::string& description,
                                                               const std::string& recovery) {
  // Closes cancelling for set-up failures too, which arrive without having passed the decision in
  // channelDone.
  takeCancel();
  if (!success) {
    // The writer is null when the failure came before its creation, and one that has completed has
    // nothing left to cancel.
    if (assetWriter_ && assetWriter_->status() != media::AssetWriter::Status::Completed) assetWriter_->cancelWriting();
    HelperManager::ClearTmpDirectory();
    if (auto* d = delegate_.exchange(nullptr)) d->videoExportFinished(false, description, recovery);
    return;
  }
  // The movie is the result itself here, so it stays at the output URL and the temporary directory
  // is not cleared.
  if (fileOnly_) {
    if (auto* d = delegate_.exchange(nullptr)) d->videoExportFinished(true, "", "");
    return;
  }
  // Replacing needs both the setting and an opened asset; with either missing, the movie is saved
  // to the album as a new asset.
  if (state_.replaceExistingAsset && pickerAsset_) {
    HelperManager::saveVideoToAsset(*library_, outputURL_, *pickerAsset_, [this](bool saved) {
      ExportFinalizer(saved, "", std::nullopt);
    });
    return;
  }
  HelperManager::saveVideoToAlbum(*library_, outputURL_, "Orvane",
                                  [this](bool saved, const std::string& id, const std::filesystem::path& url,
                                         const std::string& error) {
                                    diag::log(saved ? "Video saved to album with ID: " + id
                                                    : "Error saving video to album: " + error);
                                    // The URL is passed on only after a successful save, so a
                                    // failed one reaches the delegate as an empty path.
                                    ExportFinalizer(saved, id, saved ? std::optional(url) : std::nullopt);
                                  });
}

void VideoExportModule::ExportFinalizer(bool success, const std::string& localIdentifier,
                                        const std::optional<std::filesystem::path>& url) {
  if (!success && assetWriter_ && assetWriter_->status() == media::AssetWriter::Status::Writing)
    assetWriter_->cancelWriting();
  // Stored before the delegate is told, so that assetLocalIdentifier() already answers during that
  // call.
  assetLocalIdentifier_ = localIdentifier;
  // The sessions stay until the module goes: the channels' queues may still be returning
  // from their last turn. The temporary directory is settled before the delegate hears,
  // so that what it sees is final; the owner may let the module go from then on.
  const int mode = delegateMethodIdentifier_;
  // The movie of a share to X or to other applications is still to be offered.
  if (mode != 3 && mode != 4) HelperManager::ClearTmpDirectory();
  // The delegate call is the last step because the owner may release the module from then on;
  // nothing after it touches a member.
  if (VideoExportModuleDelegate* delegate = delegate_.exchange(nullptr)) {
    // A failed library save in modes 1 to 4 also comes this way, with success false. Failures
    // before the save go to videoExportFinished() whatever the mode.
    if (mode >= 1 && mode <= 4)
      delegate->videoExportFinishedWithModeId(success, "", "", localIdentifier, url.value_or(std::filesystem::path()), mode);
    else
      delegate->videoExportFinished(success, "", "");
  }
}

}  // namespace orvane
