#pragma once
// orvane-cli render: a photo through the film-emulation chain at full resolution, as the
// editor would open and export it; and the film catalogue.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "catalog/PresetManager.h"
#include "editor/EditorSession.h"
#include "pipeline/PipelineStateManager.h"

namespace orvane::cli {

struct RenderRequest {
  std::filesystem::path input, output;
  std::string film;                // display name or look-up image name; empty: none
  std::vector<std::string> sets;   // "GRAIN=40" (slider positions), "GRAIN:2=-20" for a second slider
  std::filesystem::path look;      // a saved look (QELPreset JSON)
  bool preview = false;            // render the viewport copy instead of the full picture
  bool dateStamp = false;
  bool lensCorrections = true;     // RAW photos: the lensfun corrections of the camera's lens
  double quality = 0.95;           // JPEG
  bool video = false;              // open the input as a movie
  std::string crop;                // the crop's text form (editor/CropDescription.h); empty: none
};

// A photo or movie opened by the editor's session, with the look of the request applied;
// ready for the filter chain.
struct OpenedPhoto {
  PipelineStateManager state;
  EditorSession session{state, sharedPresetManager()};
  std::string filmDisplayName;  // the film strip's display name: "None" when no film
  // Whether open() may hand the picture out while it still decodes, for a caller that
  // checks decodeFailure() before it keeps what it rendered.
  bool decodeAlongside = false;
  // 0, or 1 with the reason on `err`.
  int open(std::ostream& err, const RenderRequest& request);
  // Waits for the picture's last row; "" or why its decoding failed.
  std::string decodeFailure();
};

int render(std::ostream& out, std::ostream& err, const RenderRequest& request);
int listFilms(std::ostream& out, std::ostream& err);

}  // namespace orvane::cli
