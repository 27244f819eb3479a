#include "framework/ui/dialog_host.h"

#include <glib.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <memory>

namespace moravin {

namespace {
DialogHost* gRoot = nullptr;

// "dialog <id> drawn: <tag>" (debug level) on the loop turn after the layer's first frame
// was painted: end-to-end runs read its pixels or send it keys then, not after a guessed
// pause. Nothing is connected while debug messages are off.
void logFirstFrame(Gtk::Widget& layer, DialogHost::Id id, const std::string& tag) {
  if (g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN)) return;
  auto once = std::make_shared<sigc::connection>();
  *once = layer.signal_draw().connect(
      [&layer, once, id, tag](const Cairo::RefPtr<Cairo::Context>&) {
        once->disconnect();
        // Not for a layer closed (hidden, then destroyed) before the idle came.
        Glib::signal_idle().connect_once(sigc::track_obj(
            [&layer, id, tag] {
              if (layer.get_visible()) g_debug("dialog %u drawn: %s", id, tag.c_str());
            },
            layer));
        return false;
      },
      true);
}
}  // namespace

DialogHost::DialogHost(Gtk::Overlay& overlay) : overlay_(overlay) {}

DialogHost::~DialogHost() {
  if (gRoot == this) gRoot = nullptr;
  // Closed layers still waiting go with the overlay.
}

DialogHost* DialogHost::root() { return gRoot; }
void DialogHost::setRoot(DialogHost* host) { gRoot = host; }

DialogHost::Id DialogHost::open(Gtk::Widget* layer, OnClosed onClosed, std::string tag) {
  const Id id = ++next_;
  layer->set_halign(Gtk::ALIGN_FILL);
  layer->set_valign(Gtk::ALIGN_FILL);
  layer->show_all();
  overlay_.add_overlay(*layer);
  g_debug("dialog %u opened: %s", id, tag.c_str());
  logFirstFrame(*layer, id, tag);
  layers_.push_back({id, layer, std::move(onClosed), std::move(tag)});
  return id;
}

bool DialogHost::close(Id id, std::any result) {
  for (auto it = layers_.begin(); it != layers_.end(); ++it) {
    if (it->id != id) continue;
    Layer layer = std::move(*it);
    layers_.erase(it);
    g_debug("dialog %u closed: %s", layer.id, layer.tag.c_str());
    // Hidden now, destroyed once a handler inside the layer that closed it returned.
    closed_.dispose(layer.widget);
    if (layer.onClosed) layer.onClosed(std::move(result));
    return true;
  }
  return false;
}

bool DialogHost::closeTop(std::any result) {
  if (layers_.empty()) return false;
  return close(layers_.back().id, std::move(result));
}

std::size_t DialogHost::closeAll() {
  // A callback that opens a layer each time it is closed must not keep this going forever.
  constexpr std::size_t kMaxOpenedWhileClosing = 16;
  const std::size_t limit = layers_.size() + kMaxOpenedWhileClosing;
  std::size_t closed = 0;
  while (closed < limit && closeTop()) ++closed;
  return closed;
}

void DialogHost::setOnBack(Id id, std::function<void()> onBack) {
  for (auto& l : layers_) {
    if (l.id == id) l.onBack = std::move(onBack);
  }
}

bool DialogHost::handleBack() {
  if (layers_.empty()) return false;
  const Layer& top = layers_.back();
  g_debug("dialog %u back key: %s", top.id, top.tag.c_str());
  if (!top.onBack) return close(top.id);
  // A copy: the handler may close the layer that holds it.
  auto onBack = top.onBack;
  onBack();
  return true;
}

bool DialogHost::isOpen(Id id) const {
  for (const auto& l : layers_) {
    if (l.id == id) return true;
  }
  return false;
}

std::string DialogHost::topTag() const { return layers_.empty() ? std::string() : layers_.back().tag; }

}  // namespace moravin
