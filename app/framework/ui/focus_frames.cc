#include "framework/ui/focus_frames.h"

#include <gtkmm/gesturemultipress.h>
#include <gtkmm/window.h>

namespace moravin {

namespace {
constexpr const char* kGestureKey = "moravin-focus-frames";
}

void FocusFrames::install(Gtk::Window& window) {
  if (window.get_data(kGestureKey) != nullptr) return;
  // The capture phase sees every press in the window before the widget under the pointer
  // (a button claims its press); the gesture claims nothing, so no widget loses a click.
  auto* press = new Glib::RefPtr<Gtk::GestureMultiPress>(Gtk::GestureMultiPress::create(window));
  (*press)->set_button(0);
  (*press)->set_propagation_phase(Gtk::PHASE_CAPTURE);
  (*press)->signal_pressed().connect([&window](int, double, double) { window.set_focus_visible(false); });
  // The gesture lives as long as the window.
  window.set_data(kGestureKey, press, [](void* p) { delete static_cast<Glib::RefPtr<Gtk::GestureMultiPress>*>(p); });
}

}  // namespace moravin
