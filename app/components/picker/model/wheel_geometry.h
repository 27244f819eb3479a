// Where the rows of a list column lie on screen: flat rows of one height, or rows on a
// cylinder seen from the front (a wheel) whose diameter is a ratio of the column's height
// and whose rows are packed closer than flat ones by a squeeze factor. Offsets are in
// rows from the centred position, pixels from the column's vertical centre. Value type.
#pragma once

namespace moravin {

class WheelGeometry final {
 public:
  static WheelGeometry flat(double rowHeight);
  static WheelGeometry cylinder(double rowHeight, double diameterRatio, double squeeze);

  [[nodiscard]] double rowHeight() const { return rowHeight_; }
  [[nodiscard]] bool isFlat() const { return diameterRatio_ <= 0; }

  struct Placement {
    double y;       // the row's centre, from the column's centre (positive below)
    double scale;   // vertical scale of the row: 1 facing the viewer, less towards the rim
    bool visible;   // false for rows on the far side of the cylinder
  };
  // The row `offset` rows from the centre, in a column `height` high.
  [[nodiscard]] Placement place(double offset, double height) const;
  // The offset in rows drawn at `y` pixels from the centre (the inverse of `place`; past
  // the rim, the rim's offset).
  [[nodiscard]] double offsetAt(double y, double height) const;
  // How far the rows at the centre move on screen for one row of scrolling, so a drag
  // keeps the row under the pointer.
  [[nodiscard]] double pixelsPerRow() const;
  // Rows to draw on either side of the centre so that every visible one is drawn.
  [[nodiscard]] int reach(double height) const;

 private:
  WheelGeometry(double rowHeight, double diameterRatio, double squeeze);
  [[nodiscard]] double radius(double height) const { return diameterRatio_ * height / 2; }
  double rowHeight_;
  double diameterRatio_;
  double squeeze_;
};

}  // namespace moravin
