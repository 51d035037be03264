#pragma once
// The look of the edit strip's buttons, as the film strip's: each saved edit with its
// name over a picture of the photo through its look (a quiet placeholder until that
// arrives), and the new-edit entry with its add artwork and no title; 99 x 112 with the
// title size of the layout.
#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "catalog/QELEdit.h"
#include "editor/StripButtonSizes.h"
#include "ui/kit/ButtonStrip.h"

namespace orvane::ui {

class EditButtonFactory : public StripButtonFactory {
 public:
  static constexpr int kButtonWidth = 99;
  static constexpr int kButtonHeight = 112;
  // The pictures' longer side: enough to cover the picture area of either orientation.
  static constexpr int kThumbnailSide = 84;

  EditButtonFactory();

  void setEntries(const std::vector<QELEdit>& entries) { entries_ = entries; }
  const std::vector<QELEdit>& entries() const { return entries_; }
  void setFontPixels(int pixels);
  // The pictures by edit uuid, for the buttons made from now on.
  void setThumbnail(const std::string& uuid, const QImage& thumbnail) { thumbnails_[uuid] = thumbnail; }
  // Puts a newly arrived picture on the strip's button of that edit, if there is one.
  void showThumbnail(ButtonStrip& strip, const std::string& uuid, const QImage& thumbnail);

  int buttonWidth() const override { return kButtonWidth; }
  int buttonHeight() const override { return kButtonHeight; }
  StripButton* makeButton(int index, QWidget* parent) override;

  QRectF pictureArea() const;

 private:
  std::vector<QELEdit> entries_;
  std::map<std::string, QImage> thumbnails_;
  StripButtonSize size_;
  StripButtonStyle style_;
  QImage plusArtwork_;
  QImage placeholder_;
};

}  // namespace orvane::ui
