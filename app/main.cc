// The application's one exported entry point, called by the view with the
// launcher's arguments. It fills the view with the application's root page.
#include <gtkmm/label.h>

#include <cstdio>

#include "embedder/view.h"

extern "C" __attribute__((visibility("default"))) int moravin_app_main(int argc, char** argv,
                                                                      embedder::View* view) {
  // Trace the arguments so the launcher's hand-over can be checked from outside.
  if (g_getenv("MORAVIN_TRACE_ARGS")) {
    std::printf("moravin_app_main argc=%d", argc);
    for (int i = 0; i < argc; ++i) std::printf(" [%s]", argv[i]);
    std::printf("\n");
    for (const auto& name : view->registeredPlugins()) std::printf("plugin %s\n", name.c_str());
    std::fflush(stdout);
  }
  auto* root = Gtk::make_managed<Gtk::Label>("");
  root->show();
  view->add(*root);
  return 0;
}
