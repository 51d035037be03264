#pragma once
// The editor's page as far as the start-up reaches it: it says plainly what it was opened
// with (the handed-over file, its date, whether the photo library holds it). Closing it
// ends the hand-off: the fields are cleared and the shared container emptied.
#include <QWidget>
#include <filesystem>
#include <optional>

#include "catalog/EditManager.h"
#include "platform/photos/Types.h"

class QLabel;

namespace orvane::ui {

class EditorPage : public QWidget {
  Q_OBJECT
 public:
  // `library`: the photo library's folder, searched for the handed-over media.
  // `pickerAsset`: the library asset chosen in the picker; empty for a hand-off opening.
  EditorPage(EditManager& handOff, const std::filesystem::path& library, const std::filesystem::path& container,
             QWidget* parent = nullptr, std::optional<photos::Asset> pickerAsset = std::nullopt);

  QString receivedText() const;

 signals:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* text_;
};

}  // namespace orvane::ui
