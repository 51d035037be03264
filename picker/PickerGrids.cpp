/*
 * Works out cell sizes from a screen, then cell positions from a view width. The grid constructors
 * set cellSize, and GridFlow combines it with the insets and gaps into a column count and step.
 * Its other methods compute from those values alone, so a new view width needs a new GridFlow.
 */
#include "picker/PickerGrids.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// A row has a gap on both sides of every cell, hence perRow + 1. A width of 390 with gaps of 10
// and 3 cells gives 350 / 3, floored to 116. The minimum of 1 keeps the size positive for later
// divisions.
double cellSide(Resolution screen, double gap, int perRow) {
  const double shorter = std::min(screen.width, screen.height);
  return std::max(1.0, std::floor((shorter - gap * (perRow + 1)) / perRow));
}

}  // namespace

AlbumsGrid::AlbumsGrid(Resolution screen) : resolution(screen) {
  const double side = cellSide(screen, gapBetweenCells, rowCountInPortrait);
  cellSize = {side, side + spaceForAlbumTitle};
}

CollectionGrid::CollectionGrid(Resolution screen) : resolution(screen) {
  // The portrait width: the shorter side, whichever way the window is turned.
  rowCountInPortrait = std::min(screen.width, screen.height) < kWideScreen ? 3 : 4;
  const double side = cellSide(screen, gapBetweenCells, rowCountInPortrait);
  cellSize = {side, side};
}

GridFlow::GridFlow(CellSize cell, EdgeInsets insets, double gap, double lineSpacing, double viewWidth)
    : cell_(cell), insets_(insets), lineSpacing_(lineSpacing) {
  const double usable = std::max(cell.width, viewWidth - insets.left - insets.right);
  // The last cell needs no gap after it, so one is added to the width: 370 usable with 116-wide
  // cells gives 380 / 126, so 3 columns.
  columns_ = std::max(1, int(std::floor((usable + gap) / (cell.width + gap))));
  // Cells keep their size; the width left over is shared out between them.
  columnStep_ = columns_ > 1 ? (usable - cell.width) / (columns_ - 1) : 0;
}

std::pair<double, double> GridFlow::origin(std::size_t index) const {
  const std::size_t row = index / std::size_t(columns_), column = index % std::size_t(columns_);
  return {insets_.left + double(column) * columnStep_, insets_.top + double(row) * (cell_.height + lineSpacing_)};
}

double GridFlow::contentHeight(std::size_t count) const {
  // Without this return, rows - 1 would wrap around for an empty grid.
  if (count == 0) return insets_.top + insets_.bottom;
  const std::size_t rows = (count + std::size_t(columns_) - 1) / std::size_t(columns_);
  return insets_.top + double(rows) * cell_.height + double(rows - 1) * lineSpacing_ + insets_.bottom;
}

std::pair<std::size_t, std::size_t> GridFlow::itemsIn(double top, double bottom, std::size_t count) const {
  const double step = cell_.height + lineSpacing_;
  // Finds the first row whose bottom edge lies below `top`. With 116-high cells, spacing 10 and
  // inset 10, row 0 ends at 126, so a top of 130 gives row 1. The clamp keeps negatives out of the
  // unsigned cast.
  const double firstRow = std::max(0.0, std::floor((top - insets_.top - cell_.height) / step) + 1);
  const double lastRow = std::max(0.0, std::floor((bottom - insets_.top) / step));
  const std::size_t first = std::min(count, std::size_t(firstRow) * std::size_t(columns_));
  const std::size_t last = std::min(count, (std::size_t(lastRow) + 1) * std::size_t(columns_));
  return {first, std::max(first, last)};
}

std::size_t GridFlow::itemAt(double x, double y, std::size_t count) const {
  const double step = cell_.height + lineSpacing_;
  // Tested first, so that the row cast below never gets a negative value.
  if (y < insets_.top || x < insets_.left) return count;
  const auto row = std::size_t((y - insets_.top) / step);
  // The point lies in the spacing under the row.
  if (y - insets_.top - double(row) * step >= cell_.height) return count;
  for (int column = 0; column < columns_; ++column) {
    const double left = insets_.left + column * columnStep_;
    if (x >= left && x < left + cell_.width) {
      const std::size_t index = row * std::size_t(columns_) + std::size_t(column);
      // A last row that is not full has empty places, which count as no item.
      return index < count ? index : count;
    }
  }
  return count;
}

}  // namespace orvane
