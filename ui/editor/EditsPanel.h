#pragma once
// The editor's "MY EDITS" panel: the edit strip under its title, the hint for a list
// without edits, the apply and discard controls of an edit being tried, the entries'
// menu, the name dialog and the organiser, and taking edits to and from files. It shows
// what the edit actions tell it and forwards every input to them; the screen around it
// answers the alerts, renders, and dims its tabs while an edit is tried.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "editor/EditActions.h"
#include "editor/EditThumbnails.h"
#include "shell/WindowLayout.h"
#include "ui/editor/EditMenu.h"

class QLabel;
class QPushButton;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace orvane::ui {

class ButtonStrip;
class CategoryCarousel;
class EditButtonFactory;
class EditNameDialog;
class EditOrganiser;

// The picture the thumbnails show: `identity` changes when the picture does; `make` runs
// on the thumbnails' own thread.
struct ThumbnailPicture {
  const void* identity = nullptr;
  std::function<img::Bitmap()> make;
};

// What the panel needs of the screen around it.
struct EditsPanelHooks {
  std::function<void(int feedbackMode)> askAboutEdit;  // the alerts 7 and 8
  std::function<void(const EditorAlert& alert)> showMessage;
  std::function<void()> render;
  // The controls' alpha as they fade (exactly 1 once shown), and whether an edit is tried.
  std::function<void(double alpha)> confirmationAlpha;
  std::function<void(bool previewing)> previewing;
  std::function<void(const QString& name)> flashName;
  std::function<ThumbnailPicture()> thumbnailPicture;
  // The file dialogs (empty: the user cancelled) and the report of what a file did;
  // tests answer in their place.
  std::function<QString(const QString& suggestedName)> chooseExportFile;
  std::function<QString()> chooseImportFile;
  std::function<void(const QString& title, const QString& text)> inform;
};

class EditsPanel : public QWidget, public EditActions::View {
  Q_OBJECT
 public:
  // `page`: the screen the name dialog and the organiser open over.
  EditsPanel(EditorSession& session, EditManager& edits, EditDocumentContext context, QWidget* page,
             EditsPanelHooks hooks, QWidget* parent = nullptr);
  ~EditsPanel() override;

  EditActions& actions() { return *actions_; }
  void setLayoutKind(LayoutKind kind);

  ButtonStrip* strip() const { return strip_; }
  CategoryCarousel* carousel() const { return carousel_; }
  // The entry shown by button `index` of the strip.
  const QELEdit& entryAt(int index) const;
  EditNameDialog* nameDialog() const { return nameDialog_; }
  EditOrganiser* organiser() const { return organiser_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* discardButton() const { return discard_; }
  QPushButton* importButton() const { return import_; }
  QPushButton* exportButton() const { return export_; }
  QLabel* helperMessage() const { return helper_; }
  EditMenu* menu() const { return menu_; }
  // Thumbnails asked for and not yet shown (tests, screenshots).
  int thumbnailsWaiting() const { return int(waiting_.size()); }

  // The file dialogs and the report of a file's result, in place of the desktop's
  // (tests).
  void setFileHooks(std::function<QString(const QString& suggestedName)> chooseExportFile,
                    std::function<QString()> chooseImportFile,
                    std::function<void(const QString& title, const QString& text)> inform);
  // Import and export through the file dialogs.
  void importEdits();
  void exportEdits(const std::vector<std::string>& uuids);

  // EditActions::View
  void editStripRebuilt(const std::vector<QELEdit>& entries, const EditStripSelection& selection,
                        StripScroll scroll) override;
  void editSelectionChanged(const EditStripSelection& selection, bool scrollToEnd) override;
  void showEditConfirmationControls(bool shown) override;
  void flashEditName(const std::string& name) override;
  void openNameDialog(const std::string& text, bool renaming) override;
  void closeNameDialog() override;
  void showHelperMessage(bool shown) override;
  void askAboutEdit(int feedbackMode) override;
  void showMessage(const EditorAlert& alert) override;
  void openOrganiser(const std::vector<QELEdit>& edits) override;
  void closeOrganiser() override;
  void lookChanged() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void entryTapped(int index);
  void showMenu(int index);
  int indexOf(const std::string& uuid) const;
  void setConfirmationAlpha(double alpha);
  void refreshThumbnails();
  void thumbnailArrived(const std::string& uuid, const std::string& tag, const QImage& image);
  void showFileResult(const QString& title, const QString& text);

  EditorSession& session_;
  EditsPanelHooks hooks_;
  LayoutKind layout_ = LayoutKind::Phone;
  std::unique_ptr<EditActions> actions_;

  CategoryCarousel* carousel_;
  ButtonStrip* strip_;
  std::unique_ptr<EditButtonFactory> factory_;
  QLabel* helper_;
  QWidget* confirmation_;
  QWidget* leftBlock_;
  QWidget* rightBlock_;
  QPushButton* discard_;
  QPushButton* apply_;
  QPushButton* import_;
  QPushButton* export_;
  QGraphicsOpacityEffect* discardEffect_;
  QGraphicsOpacityEffect* applyEffect_;
  QVariantAnimation* confirmationFade_;
  EditNameDialog* nameDialog_;
  EditOrganiser* organiser_;
  QPointer<EditMenu> menu_;

  // Thumbnails: the latest of each edit by its look, and the ones being made.
  std::map<std::string, std::pair<std::string, QImage>> thumbnails_;
  std::map<std::string, std::string> waiting_;
  const void* pictureIdentity_ = nullptr;
  std::uint64_t pictureSerial_ = 0;
  std::unique_ptr<EditThumbnailRenderer> renderer_;
};

}  // namespace orvane::ui
