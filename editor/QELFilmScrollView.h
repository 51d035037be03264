#pragma once
// The film strip's own state and rules, without its widgets: the buttons of one film
// category (every pack in catalogue order, every film of a pack in order), which of them
// are selected, and the film the strip stands for (its look-up image, display name and
// identifier, and whether a film other than the default is applied). A tap selects the
// button; when the strip's scroll has ended, update() takes the button's film and says
// whether the editor must be told.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/QELFilm.h"

namespace orvane {

struct QELFilmButton {
  std::string lookupName;  // the look-up image file
  std::string lookupDisplayName;
  std::string lookupId;
  bool isNone = false;
  bool isFirstInPack = false;
  std::string filmPack;
  bool selected = false;
};

// What the strip tells the editor after a tap.
struct FilmStripReport {
  bool isLookupApplied = false;
  std::string lookupName;
  std::string lookupDisplayName;
};

class QELFilmScrollView {
 public:
  static constexpr const char* kNoLookupId = "0000";

  std::string lookupId = kNoLookupId;
  std::string lookupName = "lookup.png";
  std::string lookupDisplayName = "None";
  bool isLookupApplied = false;

  // Rebuilds the buttons for the first category whose filterCategory is `category`
  // (none when no category has it). Selected: the "None" button while the strip's
  // identifier is "0000", else the buttons with the strip's identifier.
  void initScrollViewForCategory(const QELFilmCategoryContainer& films, std::int32_t category);
  const std::vector<QELFilmButton>& buttons() const { return buttons_; }
  std::optional<std::int32_t> category() const { return category_; }

  // The tap: every button is unselected and the tapped one selected.
  void filterClicked(int index);
  // The strip takes the tapped button's film; the report, unless the film is the one the
  // strip already stands for (or "None" is tapped while the identity is chosen).
  std::optional<FilmStripReport> update(int index);

  // A saved look's film: the strip takes its image and name (the default ones, with the
  // identifier "0000", when it has none or the identity), selects every button showing
  // it, and is applied unless it is the default. The identifier follows the selected
  // button, so that rebuilding the strip selects the same film.
  void selectFilm(const std::string& lookupName, const std::string& lookupDisplayName,
                  const std::string& defaultLookupName, const std::string& defaultDisplayName);

  int selectedIndex() const;  // the first selected button, or -1
  int indexOfLookupName(const std::string& lookupName) const;

 private:
  std::vector<QELFilmButton> buttons_;
  std::optional<std::int32_t> category_;
};

}  // namespace orvane
