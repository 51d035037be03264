#pragma once
// Small pictures of the current photo through each saved edit's look, for the edit
// strip. They are rendered on a thread of their own through a pipeline state of their
// own, so that the editor's render queue and its shared filters are never waited for or
// touched; the picture is the editor's unedited working copy (a video's first frame),
// scaled down once.
//
// The thumbnail state renders as a video session does (the picture as the frame): a
// fresh grain texture per picture and no date stamp, and nothing of it is written to the
// temporary directory, where the editor keeps its own grain texture.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalog/PresetManager.h"
#include "catalog/QELEdit.h"
#include "catalog/QELFilm.h"
#include "catalog/QELTool.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/image/Bitmap.h"

namespace orvane {

class EditThumbnailRenderer {
 public:
  // A finished thumbnail (RGBA8, at most `longSide` pixels on its longer side), on the
  // renderer's thread, with the tag it was asked for with.
  using Delivery = std::function<void(const std::string& uuid, const std::string& tag, img::Bitmap thumbnail)>;

  EditThumbnailRenderer(const QELToolContainer& tools, const QELFilmCategoryContainer& films, int longSide,
                        Delivery delivery);
  // Drops what has not started and waits for the thumbnail in progress.
  ~EditThumbnailRenderer();
  EditThumbnailRenderer(const EditThumbnailRenderer&) = delete;
  EditThumbnailRenderer& operator=(const EditThumbnailRenderer&) = delete;

  // Where the picture comes from: called once on the renderer's thread (a video's frame
  // is decoded there); thumbnails asked for before it answered wait for it. Requests not
  // yet started are dropped.
  void setPicture(std::function<img::Bitmap()> picture);
  // A thumbnail of `edit`'s look.
  void render(const QELEdit& edit, std::string tag = {});
  // Drops the requests that have not started.
  void cancelPending();
  // Blocks until everything asked so far has been rendered (tests).
  void waitUntilIdle();

  // What identifies the look a thumbnail shows.
  static std::string lookKey(const QELPreset& look);

 private:
  void preparePicture(const std::function<img::Bitmap()>& picture);
  img::Bitmap renderLook(const QELPreset& look);

  class Target;
  QELToolContainer tools_;
  QELFilmCategoryContainer films_;
  int longSide_;
  Delivery delivery_;
  PresetManager presets_;  // no RAW photo: stored RAW edits come to ordinary units by the catalogue
  std::unique_ptr<Target> target_;
  std::atomic<std::uint64_t> generation_{0};
  bool hasPicture_ = false;
  PipelineStateManager state_;  // last: its queue stops before the rest goes
};

}  // namespace orvane
