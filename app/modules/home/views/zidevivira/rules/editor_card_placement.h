// Where the day editor's square card opens over a tapped cell: at the cell's top-left
// corner, moved left so its right edge meets the cell's right edge when it would reach the
// window's right edge, and up so its bottom meets the cell's bottom (or the window's bottom
// when the cell reaches past it) when it would reach the window's bottom. Pure; any thread.
#pragma once

namespace moravin {

class EditorCardPlacement final {
 public:
  struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
  };
  struct Origin {
    double left = 0, top = 0;
    bool operator==(const Origin&) const = default;
  };

  EditorCardPlacement() = delete;

  // `cell` in window coordinates; `side` the card's side (400 scaled).
  [[nodiscard]] static Origin place(const Rect& cell, double windowWidth, double windowHeight, double side);
};

}  // namespace moravin
