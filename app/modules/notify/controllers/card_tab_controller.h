// What the card tabs (notes, reminders, countdowns) share: the edit mode in which cards
// wiggle and can be deleted, the last known window width with the number of card columns
// it gives, and a rebuild when the tab's tint keys change. No GTK; UI thread.
#pragma once

#include <optional>

#include "framework/controller.h"

namespace moravin {

class CardTabController : public Controller {
 public:
  static constexpr int kDefaultColumns = 3;  // before the first size read

  [[nodiscard]] bool editMode() const { return editMode_; }
  void setEditMode(bool on);
  void closeEditMode();
  // The window's new width (a move or resize of the window); rebuilds.
  void onWindowMove(std::optional<double> windowWidth);
  [[nodiscard]] int columnCount() const;
  [[nodiscard]] double columnWidth() const { return columnWidth_; }
  // Columns for a window width: the width over `columnWidth` scaled, at least 1; none gives 3.
  [[nodiscard]] static int columnCount(std::optional<double> windowWidth, double scale, double columnWidth);

 protected:
  // `columnWidth` before scaling.
  explicit CardTabController(double columnWidth) : columnWidth_(columnWidth) {}
  // Rebuilds on every change of the tab's tint keys; call from onInit.
  void listenTint();

 private:
  double columnWidth_;
  bool editMode_ = false;
  std::optional<double> windowWidth_;
};

}  // namespace moravin
