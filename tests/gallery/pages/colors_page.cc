// The colour dialogs behind buttons: the palette of a line, the background-and-text
// palette, the note palette (stays open, reports pairs), the note text palette and the
// custom colour dialog with its palette and slider. Each report logs its colour ("default"
// for none).
#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <optional>
#include <string>

#include "components/dialog/dialog_util.h"
#include "components/picker/custom_color_dialog.h"
#include "gallery.h"

namespace {

using namespace moravin;

// Builds a column of buttons, one per colour dialog, and registers it as the gallery page
// "colors". A click on a button opens its dialog, and the callbacks handed to that dialog write
// log lines that begin with the button's name. Optional colours go through text, which turns an
// empty one into "default"; the custom dialog reports plain colours, so its callbacks format them
// directly.
std::string text(const std::optional<Color>& c) { return c ? c->toCss() : "default"; }

// The one name is both the caption and the tracking name.
Gtk::Button* opener(const std::string& name, std::function<void()> open) {
  auto* button = Gtk::make_managed<Gtk::Button>(name);
  button->set_margin_start(16);
  button->set_margin_top(8);
  button->set_halign(Gtk::ALIGN_START);
  button->signal_clicked().connect(std::move(open));
  return gallery::track(name, button);
}

Gtk::Widget* buildColors() {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*opener("palette", [] {
    DialogUtil::showColorPickerDialog([](std::optional<Color> c) { gallery::logf("palette {}", text(c)); },
                                      Color(0xFFE53935));
  }),
                     false, false);
  // Two callbacks, so background and text colour are logged on separate lines; the note dialog
  // below reports both in one call.
  column->pack_start(*opener("multi", [] {
    DialogUtil::showColorMultiDialog([](std::optional<Color> c) { gallery::logf("multi background {}", text(c)); },
                                     [](std::optional<Color> c) { gallery::logf("multi text {}", text(c)); },
                                     std::nullopt, std::nullopt);
  }),
                     false, false);
  column->pack_start(*opener("note", [] {
    DialogUtil::showColorNoteDialog(
        [](std::optional<Color> background, std::optional<Color> textColour) {
          gallery::logf("note {} {}", text(background), text(textColour));
        },
        std::nullopt);
  }),
                     false, false);
  column->pack_start(*opener("note-text", [] {
    DialogUtil::showColorNoteTextDialog([](std::optional<Color> c) { gallery::logf("note-text {}", text(c)); },
                                        std::nullopt);
  }),
                     false, false);
  // The two callbacks log under different prefixes, so the log shows which of them reported a
  // colour.
  column->pack_start(*opener("custom", [] {
    CustomColorDialog::show(
        "customColor", Color(0xFF1E88E5), 300, [](Color c) { gallery::logf("custom working {}", c.toCss()); },
        [](Color c) { gallery::logf("custom {}", c.toCss()); });
  }),
                     false, false);
  return column;
}

// Constructed during static initialisation, before GTK is started, so it is given the builder
// function and not a finished widget.
gallery::GalleryPage page("colors", buildColors);

}  // namespace
