#pragma once
// The what's-new banner: a dark backdrop over the whole window and, beside it in the
// window, the card that rises from the bottom with the unseen features and the got-it
// button. The geometry is WhatsNewLayout's; it follows the window's size.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "catalog/WhatsNew.h"
#include "shell/WhatsNewLayout.h"

class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QPushButton;
class QScrollArea;

namespace orvane::ui {

class WhatsNewView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double cardBottom READ cardBottom WRITE setCardBottom)
  Q_PROPERTY(double backdropBottom READ backdropBottom WRITE setBackdropBottom)
  Q_PROPERTY(double backdropAlpha READ backdropAlpha WRITE setBackdropAlpha)
  Q_PROPERTY(double cardAlpha READ cardAlpha WRITE setCardAlpha)
 public:
  // `gotIt` runs when the got-it button is pressed, with the features shown.
  WhatsNewView(QWidget* superView, std::function<void(const std::vector<WhatsNew>&)> gotIt);
  ~WhatsNewView() override;

  void InitSubViewsAndConstraints(const std::vector<WhatsNew>& unseenFeatures);
  void HideWhatsNewBannerAndShow(QSizeF size);
  void HideWhatsNewBanner(QSizeF size);
  void buttonTapped();

  QWidget* contentView() const { return contentView_; }
  QScrollArea* scrollView() const { return scroll_; }
  QPushButton* gotItButton() const { return gotIt_; }
  const std::vector<WhatsNew>& unseenFeaturesArray() const { return unseen_; }
  const WhatsNewCardGeometry& cardGeometry() const { return card_; }
  bool animating() const;

  // The constraints' constants: how far the card and the backdrop are moved down.
  double cardBottom() const { return cardBottom_; }
  void setCardBottom(double value);
  double backdropBottom() const { return backdropBottom_; }
  void setBackdropBottom(double value);
  double backdropAlpha() const { return backdropAlpha_; }
  void setBackdropAlpha(double value);
  double cardAlpha() const;
  void setCardAlpha(double value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void layoutInWindow();
  void buildContent();
  void run(QAbstractAnimation* chain);

  QWidget* superView_;
  std::function<void(const std::vector<WhatsNew>&)> gotItAction_;
  std::vector<WhatsNew> unseen_;
  WhatsNewCardGeometry card_;
  QWidget* contentView_ = nullptr;
  QGraphicsOpacityEffect* cardOpacity_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* scrollContent_ = nullptr;
  QPushButton* gotIt_ = nullptr;
  QPointer<QAbstractAnimation> running_;
  double cardBottom_ = 0, backdropBottom_ = 0, backdropAlpha_ = 0;
};

}  // namespace orvane::ui
