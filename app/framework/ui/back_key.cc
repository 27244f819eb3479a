#include "framework/ui/back_key.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include <list>

#include "framework/ui/dialog_host.h"

namespace moravin {

namespace {

struct Entry {
  unsigned id;
  BackKey::Interceptor fn;
};

std::list<Entry>& interceptors() {
  static std::list<Entry> list;
  return list;
}

}  // namespace

Subscription BackKey::intercept(Interceptor interceptor) {
  static unsigned next = 0;
  const unsigned id = ++next;
  interceptors().push_back({id, std::move(interceptor)});
  return Subscription([id] { interceptors().remove_if([id](const Entry& e) { return e.id == id; }); });
}

bool BackKey::dispatch() {
  if (DialogHost* host = DialogHost::root(); host && host->handleBack()) return true;
  // Newest first; an interceptor may register or drop others while it runs, so each is
  // looked up afresh.
  std::vector<unsigned> order;
  for (auto it = interceptors().rbegin(); it != interceptors().rend(); ++it) order.push_back(it->id);
  for (unsigned id : order) {
    Interceptor fn;
    for (const Entry& e : interceptors()) {
      if (e.id == id) fn = e.fn;
    }
    if (fn && fn()) return true;
  }
  return false;
}

void BackKey::install(Gtk::Window& window) {
  window.signal_key_press_event().connect(
      [](GdkEventKey* e) {
        const auto mods = e->state & gtk_accelerator_get_default_mod_mask();
        if ((e->keyval == GDK_KEY_Escape || e->keyval == GDK_KEY_Back) && mods == 0) return dispatch();
        return false;
      },
      false);
  // Where the keyboard is (debug level): end-to-end runs walk by keys and send the next key
  // once the last focus move was logged.
  window.signal_set_focus().connect([](Gtk::Widget* focus) {
    g_debug("window focus: %s", focus ? focus->get_name().c_str() : "none");
  });
  // Once every handler had a key press (the focus moves it made are logged above): one
  // line per press, so a run that sends a key waits for that key's own line, not for the
  // first focus line after it (a press may log several, the program moves the focus on
  // its own too).
  window.signal_event_after().connect([](GdkEvent* e) {
    if (e->type != GDK_KEY_PRESS) return;
    const char* name = gdk_keyval_name(e->key.keyval);
    g_debug("window key done: %s", name ? name : "unnamed");
  });
}

}  // namespace moravin
