/*
 * Serves a single channel call, openImage, by running a native open dialog limited to four image
 * types, and answers exactly once on each path. The view pointer is taken at registration and used
 * again on every later call, so the widget must outlive the handler.
 */
#include "file_selector/file_selector_plugin.h"

#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include "embedder/method_channel.h"

void file_selector_plugin_register_with_registrar(embedder::PluginRegistrar* registrar) {
  Gtk::Widget* view = registrar->view();
  auto channel = embedder::MethodChannel::create(registrar->messenger(), kFileSelectorChannel);
  channel->setHandler([view](embedder::MethodCall& call) {
    if (call.name() != "openImage") {
      call.respond(embedder::MethodResponse::notImplemented());
      return;
    }
    // Looked up per call, because the view may be placed in a window after registration. Outside a
    // window get_toplevel() yields no Gtk::Window, the cast gives null and the dialog opens
    // without a parent.
    Gtk::Window* parent = view ? dynamic_cast<Gtk::Window*>(view->get_toplevel()) : nullptr;
    const std::string title = call.args()["title"].asString("Open");
    auto chooser = parent ? Gtk::FileChooserNative::create(title, *parent, Gtk::FILE_CHOOSER_ACTION_OPEN)
                          : Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Images");
    filter->add_mime_type("image/png");
    filter->add_mime_type("image/jpeg");
    filter->add_mime_type("image/gif");
    filter->add_mime_type("image/webp");
    chooser->add_filter(filter);
    // A native dialog runs its own loop; the answer is the chosen path or null.
    int response = chooser->run();
    if (response == Gtk::RESPONSE_ACCEPT) {
      call.respond(embedder::MethodResponse::success(chooser->get_filename()));
    } else {
      call.respond(embedder::MethodResponse::success());
    }
  });
}
