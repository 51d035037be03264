#pragma once
// The editor's film and tool strips: the Films panel (the category carousel over the film
// strip) and the Adjustments panel (sliders, dice, date-stamp switch, tool strip), with
// the film and tool rules they drive, the films' thumbnails of the open picture and the
// film's name over the picture. The page creates it with its panels and tells it when
// the session opened, when a look chose a film or changed the tools (the session's
// reports), which panel is shown and which layout is in use.
//
// Slider values go to the page's slider entry points, which coalesce them to one per
// drawn frame; taps, re-rolls and the switch ask the page for a render.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "catalog/CatalogLookups.h"
#include "editor/FilmInteraction.h"
#include "editor/FilmThumbnails.h"
#include "editor/QELFilmScrollView.h"
#include "editor/QELToolScrollView.h"
#include "editor/ToolInteraction.h"
#include "platform/prefs/PreferencesStore.h"
#include "shell/WindowLayout.h"

namespace orvane::ui {

class AdjustmentsPanel;
class CategoryCarousel;
class EditorPage;
class FilmNameLabel;
class FilmStripView;

class EditorStrips : public QObject {
  Q_OBJECT
 public:
  // The film categories' titles, values 0 to 4.
  static const QStringList& filmCategoryTitles();
  // The thumbnails' size in pixels.
  static constexpr int kThumbnailWidth = 168, kThumbnailHeight = 132;

  // Fills the page's Films and Adjustments panels; the film's name shows over `picture`.
  EditorStrips(EditorPage& page, prefs::PreferencesStore& store, QWidget* picture);
  ~EditorStrips() override;

  // The session opened its medium: the strips show its catalogues and the thumbnails of
  // its picture start.
  void sessionOpened();
  // The session's reports: a look chose a film (switching the category when the film is
  // in another one), or changed the tools.
  void filmSelected(const FilmChoice& film, std::int32_t category, bool showFilterName);
  void toolStripChanged();
  // The adjustments panel is shown: the selected tool (the first one at first) is tapped
  // again so the sliders show its values.
  void TapHighlightedTool();
  void setLayout(LayoutKind kind);

  CategoryCarousel* carousel() const { return carousel_; }
  FilmStripView* filmStrip() const { return filmStrip_; }
  AdjustmentsPanel* adjustments() const { return adjustments_; }
  FilmNameLabel* filmNameLabel() const { return filmName_; }
  QELFilmScrollView& filmState() { return filmState_; }
  QELToolScrollView& toolState() { return toolState_; }
  FilmInteraction& filmRules() { return films_; }
  ToolInteraction& toolRules() { return tools_; }
  FilmThumbnails& thumbnails() { return *thumbnails_; }

 signals:
  void toolIndicatorChanged(bool visible);
  // The strips changed the look: a saved edit on show is no longer what is shown.
  void lookChanged();
  void thumbnailReady(const QString& lookupName);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildFilmsPanel(QWidget* panel);
  void buildAdjustmentsPanel(QWidget* panel);
  void applyLayoutSizes();
  void categoryChanged(const QString& id, int value);
  void rebuildFilmStrip(std::int32_t category);
  void toolClicked(int index);
  void showChange(bool second, const ToolInteraction::SliderChange& change);
  void sliderMoved(bool second, int position);
  void sliderReleased(bool second, int position, bool byPointer);
  void sliderDoubleClicked(bool second);
  void resetTool();
  void diceTapped();
  void marksChanged();
  void startThumbnails();
  std::string selectedRecordName() const;

  EditorPage& page_;
  prefs::PreferencesStore& store_;
  QELFilmScrollView filmState_;
  QELToolScrollView toolState_;
  FilmInteraction films_;
  ToolInteraction tools_;
  std::unique_ptr<FilmThumbnails> thumbnails_;
  LayoutKind layout_ = LayoutKind::Phone;
  bool opened_ = false;

  CategoryCarousel* carousel_ = nullptr;
  FilmStripView* filmStrip_ = nullptr;
  AdjustmentsPanel* adjustments_ = nullptr;
  FilmNameLabel* filmName_ = nullptr;
};

}  // namespace orvane::ui
