#pragma once
// The two grid geometries of the picker and the flow that places their cells in a
// window. A cell's side comes from the shorter side of the screen (the window here), so
// a row holds the same number of cells in portrait and landscape; the flow then puts as
// many cells on a row as the width takes, spreading what is left between them.
#include <cstddef>
#include <utility>

namespace orvane {

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
};

struct CellSize {
  double width = 0, height = 0;
};

struct Resolution {
  double width = 0, height = 0;
};

struct AlbumsGrid {
  EdgeInsets edgeInsets{10, 10, 70, 10};
  double gapBetweenCells = 10;
  int rowCountInPortrait = 3;
  double lineSpacing = 20;
  double spaceForAlbumTitle = 50;
  CellSize cellSize;
  Resolution resolution;

  explicit AlbumsGrid(Resolution screen);
};

struct CollectionGrid {
  int rowCountInPortrait = 3;
  double gapBetweenCells = 10;
  double lineSpacing = 10;
  EdgeInsets edgeInsets{10, 10, 70, 10};
  CellSize cellSize;
  Resolution resolution;

  // Screens narrower than this many points in portrait get three cells a row, wider ones four.
  static constexpr double kWideScreen = 768;
  explicit CollectionGrid(Resolution screen);
};

// Where the cells of a grid go in a view `viewWidth` wide.
class GridFlow {
 public:
  GridFlow() = default;
  GridFlow(CellSize cell, EdgeInsets insets, double gap, double lineSpacing, double viewWidth);
  template <typename Grid>
  static GridFlow of(const Grid& grid, double viewWidth) {
    return GridFlow(grid.cellSize, grid.edgeInsets, grid.gapBetweenCells, grid.lineSpacing, viewWidth);
  }

  int columns() const { return columns_; }
  CellSize cellSize() const { return cell_; }
  // The top-left corner of item `index`.
  std::pair<double, double> origin(std::size_t index) const;
  double contentHeight(std::size_t count) const;
  // The items a band of the content from `top` to `bottom` shows, as [first, last).
  std::pair<std::size_t, std::size_t> itemsIn(double top, double bottom, std::size_t count) const;
  // The item at a point of the content, or `count` when the point is between cells.
  std::size_t itemAt(double x, double y, std::size_t count) const;

 private:
  CellSize cell_;
  EdgeInsets insets_;
  double lineSpacing_ = 0, columnStep_ = 0;
  int columns_ = 1;
};

}  // namespace orvane
