#pragma once
// Exporting the edited video: every frame decoded, run through the filter chain at full
// size and encoded with the chosen codec, the audio re-encoded as AAC, the movie saved to
// the photo library (a new asset in the album "Orvane", or new content of the original).
// A cinematic export thins the frames to an average of 24 per second.
//
// The module is owned by whoever starts it and must live until the delegate has been
// told the export finished.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dispatch/SerialQueue.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetWriter.h"
#include "platform/photos/PhotoLibrary.h"

namespace orvane {

class PipelineStateManager;

class VideoExportModuleDelegate {
 public:
  virtual ~VideoExportModuleDelegate() = default;
  virtual void videoExportStarted() {}
  virtual void videoExportProgressUpdate(double) {}
  // The end of a mode-0 export, and of every failed export.
  virtual void videoExportFinished(bool, const std::string& /*errorMessage*/, const std::string& /*recovery*/) {}
  // The export was cancelled: no movie was written and nothing was saved.
  virtual void videoExportCancelled() {}
  // The end of a successful mode 1-4 export.
  virtual void videoExportFinishedWithModeId(bool, const std::string& /*errorMessage*/, const std::string& /*recovery*/,
                                             const std::string& /*localIdentifier*/,
                                             const std::filesystem::path& /*videoUrl*/, int /*operationIdentifier*/) {}
};

class AAPLSampleBufferChannel;

class VideoExportModule {
 public:
  VideoExportModule(PipelineStateManager& state, std::shared_ptr<photos::Library> library,
                    VideoExportModuleDelegate* delegate);
  ~VideoExportModule();
  VideoExportModule(const VideoExportModule&) = delete;
  VideoExportModule& operator=(const VideoExportModule&) = delete;

  // "Orvane-VIDEO-" + a new UUID + "MOV" in the temporary directory.
  static std::filesystem::path outputURLForNewExport();

  // Mode 0 "NEW"/"UPDATE ORIGINAL", 1 Instagram, 2 Facebook, 3 X, 4 share.
  void setupExportAndStart(std::shared_ptr<media::Asset> asset, const std::filesystem::path& outputURL,
                           const std::string& lookupDisplayName, std::optional<photos::Asset> pickerAsset,
                           int delegateMethodIdentifier);

  // Stops the export before its movie is complete: the encoding ends at the next frame,
  // the partial movie is removed and the delegate hears videoExportCancelled(). False
  // once the movie is complete (it is being saved, or the export has ended).
  bool cancelExport();

  // Writes the movie to the output URL and stops there, without the library save (the
  // command line's render-video); the delegate hears of the end as for mode 0.
  void setFileOnly(bool fileOnly) { fileOnly_ = fileOnly; }

  // What the encoder was set up with (after set-up).
  const media::VideoSettings& videoSettings() const { return videoSettings_; }
  bool hasAudioChannel() const { return audioChannel_ != nullptr; }
  // The saved asset's identifier, once the export has finished.
  const std::string& assetLocalIdentifier() const { return assetLocalIdentifier_; }

  // The channel's delegate call: progress, then the frame through the filter chain into
  // `output` (a pixel buffer of the encoder).
  void sampleBufferChannelDidReadSampleBuffer(const media::VideoSample& sample, img::Bitmap& output);

 private:
  void finishWithError(const std::string& description, const std::string& recovery);
  // Whether a cancel came in; past this point (when it did not) none is taken.
  bool takeCancel();
  void finishCancelled();
  bool setUpReaderAndWriter(std::string& error);
  bool startReadingAndWriting(std::string& error);
  void readingAndWritingDidFinishSuccessfully(bool success, const std::string& description, const std::string& recovery);
  void ExportFinalizer(bool success, const std::string& localIdentifier, const std::optional<std::filesystem::path>& url);
  void adjustPixelBuffer(const img::Bitmap& source, img::Bitmap& output);

  PipelineStateManager& state_;
  std::shared_ptr<photos::Library> library_;
  std::atomic<VideoExportModuleDelegate*> delegate_;
  std::shared_ptr<media::Asset> asset_;
  std::filesystem::path outputURL_;
  std::string lookupDisplayName_, assetLocalIdentifier_;
  std::optional<photos::Asset> pickerAsset_;
  int delegateMethodIdentifier_ = 0;
  bool fileOnly_ = false;
  std::mutex cancelMutex_;
  std::atomic<bool> cancelled_{false};
  bool pastCancelling_ = false;
  media::TimeRange timeRange_;
  float audioBitrate_ = 0, videoBitrate_ = 0;
  double width_ = 0, height_ = 0;
  media::VideoSettings videoSettings_;
  std::mutex readerMutex_;  // both channels read from the one decoder session
  std::unique_ptr<media::AssetReader> assetReader_;
  std::unique_ptr<media::AssetWriter> assetWriter_;
  std::unique_ptr<AAPLSampleBufferChannel> audioChannel_, videoChannel_;
  std::unique_ptr<dispatch::SerialQueue> serializationQueue_;
};

}  // namespace orvane
