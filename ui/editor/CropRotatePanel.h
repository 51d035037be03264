#pragma once
// The crop panel over the editor, for photos (one widget for both layouts): the photo
// under the crop frame, the ratio strip or the straightening wheel, the crop and rotate
// instruments, "use" and "leave". It is the crop tool's face: the rules live in
// QELCropRotate, which the editor's pipeline reads as its crop tool.
//
// "use" hands the new crop to the editor and waits, with a time limit, until the
// editor has drawn the cropped picture; if that render fails or does not come, the crop
// of before is put back and the panel says so and stays open.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "editor/CropRotate.h"
#include "platform/image/Bitmap.h"

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QPropertyAnimation;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace orvane::ui {

class CropPhotoView;
class EditorPage;
class RotationWheelView;

class CropRotatePanel : public QWidget, public QELCropRotateDelegate {
  Q_OBJECT
 public:
  // Made by the page it covers; it plugs itself in as the page's crop tool and crop panel.
  explicit CropRotatePanel(EditorPage& page);
  ~CropRotatePanel() override;

  // Shows the panel for the full-size photo.
  void PresentCropRotateView(const img::Bitmap& image);
  QELCropRotate& tool() { return *tool_; }
  const std::shared_ptr<QELCropRotate>& toolLink() const { return tool_; }

  // After "use", until the cropped picture is drawn (or the wait fails).
  bool waiting() const;
  // The message shown after a failed wait (empty otherwise).
  QString message() const;
  // How long "use" waits for the cropped picture.
  static void setWaitLimit(std::chrono::milliseconds limit);

  // The panel's controls, by their roles.
  CropPhotoView* photoView() const { return photoView_; }
  RotationWheelView* wheel() const { return wheel_; }
  QToolButton* ratioButton(int index) const { return ratioButtons_[std::size_t(index)]; }
  QAbstractButton* useButton() const;
  QAbstractButton* closeButton() const;
  QAbstractButton* cropButton() const;
  QAbstractButton* rotateButton() const;

  // The delegate: the editor takes the new crop (or its removal) and draws it.
  void qelCropRotate(QELCropRotate& panel, bool cropped) override;

 signals:
  // The panel slid out.
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildUi();
  void applyLayout();
  void layOutTool();
  void refresh();
  void use();
  void leave();
  void finishWaiting();
  void failWaiting(const QString& why);
  void slide(bool in);
  void prepareDisplayCopies(const img::Bitmap& image);
  void setBusy(bool busy);

  EditorPage& page_;
  std::shared_ptr<QELCropRotate> tool_;
  img::Bitmap image_;           // the photo shown, kept for its copies
  img::Bitmap fullDisplay_;     // owns the pixels of the full-size copy when it is made
  bool laidOut_ = false;

  CropPhotoView* photoView_ = nullptr;
  RotationWheelView* wheel_ = nullptr;
  QWidget* topBar_ = nullptr;
  QWidget* bottom_ = nullptr;
  QBoxLayout* bottomLayout_ = nullptr;
  QBoxLayout* instrumentsLayout_ = nullptr;
  QWidget* instruments_ = nullptr;
  QStackedWidget* tools_ = nullptr;
  QWidget* ratioStrip_ = nullptr;
  QWidget* rotatePanel_ = nullptr;
  std::array<QToolButton*, 7> ratioButtons_{};
  QToolButton* cropRadio_ = nullptr;
  QToolButton* rotateRadio_ = nullptr;
  QButtonGroup* instrumentGroup_ = nullptr;
  QToolButton* useButton_ = nullptr;
  QToolButton* closeButton_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* clock_ = nullptr;
  QTimer* waitPoll_ = nullptr;
  std::chrono::steady_clock::time_point waitStarted_;
  bool waiting_ = false;
  QPointer<QPropertyAnimation> slide_;
};

// Covers `page` with its crop panel (the page's crop tool and crop presenter).
CropRotatePanel* attachCropRotatePanel(EditorPage& page);

}  // namespace orvane::ui
