#pragma once
// orvane-cli export: a photo (a library asset or a file) rendered with a look at full
// resolution and saved into the photo library as the editor saves it: a new asset, or
// new content of the original asset (--update), placed in the album "Orvane".
#include <filesystem>
#include <iosfwd>
#include <string>

#include "apps/orvane-cli/RenderCommand.h"

namespace orvane::cli {

struct ExportRequest {
  std::string source;            // a local identifier of the library, or a file
  RenderRequest look;            // film, tool positions, saved look, date stamp
  std::filesystem::path library;  // empty: the user's library
  std::string format;            // photo code ("80", "95", "100", "200", "250"); empty: the saved choice
  bool update = false;
  std::string videoCode;         // videos: the export code; empty: the saved choice
  bool cinematic = false;        // videos: thin to 24 frames per second
};

int exportPhoto(std::ostream& out, std::ostream& err, const ExportRequest& request);

}  // namespace orvane::cli
