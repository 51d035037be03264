#pragma once
// orvane-cli film-lut: a film's colour cube written for other tools, as a .cube file
// (ffmpeg's lut3d, colour graders) or a HALD image (ImageMagick's -hald-clut), so that the
// same look can be compared across tools.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace orvane::cli {

int writeFilmLut(std::ostream& out, std::ostream& err, const std::string& film, const std::filesystem::path& file);

}  // namespace orvane::cli
