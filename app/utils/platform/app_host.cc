/*
 * Keeps one plain view pointer and derives the messenger and the toplevel window from it at each
 * call, so all three are null until set() runs.
 */
#include "utils/platform/app_host.h"

#include <gtkmm/window.h>

#include "embedder/view.h"

namespace moravin {

namespace {
embedder::View* gView = nullptr;
}

void AppHost::set(embedder::View* view) { gView = view; }
embedder::View* AppHost::view() { return gView; }
embedder::Messenger* AppHost::messenger() { return gView ? &gView->messenger() : nullptr; }
Gtk::Window* AppHost::window() { return gView ? dynamic_cast<Gtk::Window*>(gView->get_toplevel()) : nullptr; }

}  // namespace moravin
