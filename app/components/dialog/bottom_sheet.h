// A sheet rising from the window's foot over a scrim (the date wheel sheet, the video
// sheet, the event editors' sheet): as wide as the window, its two top corners rounded,
// filled with a theme colour read at draw time. It slides up when it opens while its
// corners round off from square. A click on the scrim, Escape, or a drag of the sheet far
// enough down closes it, telling the opener through `onDismissed`; a shorter drag springs
// back. A sheet that is not dismissible stays put through all of these: only its opener
// closes it. Presses on the sheet never reach what lies below it. UI thread.
#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>

#include "components/dialog/dialog_util.h"
#include "framework/lifetime.h"
#include "framework/ui/dialog_host.h"

namespace moravin {

class BottomSheet final : public Gtk::EventBox {
 public:
  static constexpr double kSlideMs = 250;
  static constexpr double kShapeMs = 200;

  struct Options {
    Rgba barrier;                       // the scrim's colour
    std::string fill = "dialogBg";      // the theme colour the sheet is filled with
    double cornerRadius = 10;           // of the two top corners, once open
    int topGap = 0;                     // the sheet never rises higher below the window's top
    bool reachTopGap = false;           // true: exactly as high as that; false: its content's height
    std::optional<int> height;          // exactly this high (as far as the gap allows), whatever its content asks
    bool dismissible = true;            // false: the scrim, Escape and a drag leave it open
    bool backCloses = false;            // Escape closes it all the same, as its content's close button
  };

  // Opens `content` (managed) in a sheet layer. `onDismissed` runs when the user closes
  // it from outside (scrim, Escape, drag), before the layer closes on a later turn.
  static DialogHost::Id open(Gtk::Widget* content, Options options, std::function<void()> onDismissed = nullptr,
                             DialogHost::OnClosed onClosed = nullptr, std::string tag = "sheet");

  BottomSheet(Options options, std::function<void()> onDismissed);

  // The corner radius drawn now: 0 when it opens, the given radius after kShapeMs.
  [[nodiscard]] double cornerRadius() const { return radius_; }
  // How much of the sheet has slid in: 0 .. 1.
  [[nodiscard]] double shown() const { return shown_; }
  // How far the sheet is dragged down from its place (0 at rest).
  [[nodiscard]] double dragOffset() const { return dragOffset_; }
  // Slid fully in with its corners at their radius.
  [[nodiscard]] bool settled() const { return tick_ == 0 && shown_ >= 1.0; }
  [[nodiscard]] const Options& options() const { return options_; }
  // The sheet's place in a layer of the given size.
  [[nodiscard]] Gdk::Rectangle placeIn(int layerWidth, int layerHeight) const;

  // Asked to place the sheet again (it moved: slide or drag).
  std::function<void()> onMoved;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void setDragOffset(double offset);

  Options options_;
  std::function<void()> onDismissed_;
  double shown_ = 0;
  double radius_ = 0;
  guint tick_ = 0;
  gint64 start_ = 0;
  bool dragging_ = false;
  double dragStartY_ = 0;
  double dragOffset_ = 0;
  Lifetime lifetime_;
};

}  // namespace moravin
