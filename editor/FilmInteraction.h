#pragma once
// What the editor does with the film strip and its category carousel: a tapped film is
// applied (with monochrome grain for black-and-white films) and named over the picture;
// a saved look's film is selected on the strip; switching the category rebuilds the
// strip (only when the category really changes) and always remembers the category for
// the next session.
#include <cstdint>
#include <functional>
#include <string>

#include "editor/EditorSession.h"
#include "editor/QELFilmScrollView.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane {

class FilmInteraction {
 public:
  static constexpr const char* kFilmsCarouselId = "FilmsCategoryScrollView";
  static constexpr const char* kEditsCarouselId = "EditsCategoryScrollView";

  struct Hooks {
    std::function<void()> render;       // one render of the changed look
    std::function<void()> lookChanged;  // the look changed: a saved edit being shown is no longer it
  };

  FilmInteraction(EditorSession& session, QELFilmScrollView& strip, prefs::PreferencesStore* store, Hooks hooks);

  // The category the carousel opens on: the remembered one, else the first.
  std::int32_t startCategory() const;
  // The session is open: the strip shows `category` with the session's film selected.
  void sessionOpened(std::int32_t category);

  // The strip's report of a tapped film, shown while the carousel is on `category`.
  void filterClicked(const FilmStripReport& report, std::int32_t category);

  // SelectFilterByName: a look's film (its image and display name; empty or the identity
  // for none) selected on the strip showing `category`; applied and rendered unless
  // `noProcessing`.
  void SelectFilterByName(const std::string& lookupName, const std::string& lookupDisplayName, bool noProcessing,
                          bool showFilterName, std::int32_t category);

  // A carousel reported `value`: true when the strip must be rebuilt for it (then
  // rebuildForCategory once the strip is out of sight). The category is remembered
  // either way; the edits carousel is not a film category and changes nothing.
  bool categoryChanged(const std::string& carouselId, std::int32_t value);
  // The strip for `category`, with the film on the picture selected again.
  void rebuildForCategory(std::int32_t category);

 private:
  void ApplyLookup(const std::string& displayName, bool isLookupApplied, const std::string& lookupName,
                   bool showFilterName, std::int32_t category);

  EditorSession& session_;
  QELFilmScrollView& strip_;
  prefs::PreferencesStore* store_;
  Hooks hooks_;
};

}  // namespace orvane
