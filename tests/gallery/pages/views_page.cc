// The empty states and the loading view side by side; the hints are translation keys.
#include <gtkmm/box.h>

#include "components/common/circle_image.h"
#include "components/common/first_refresh.h"
#include "components/common/loading_empty.h"
#include "components/common/loading_empty2.h"
#include "components/common/shot_view.h"
#include "gallery.h"

namespace {

using namespace moravin;

Gtk::Widget* buildViews() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_homogeneous(true);
  row->pack_start(*Gtk::make_managed<LoadingEmpty>("noData"));
  row->pack_start(*Gtk::make_managed<LoadingEmpty2>("noCountdownData", "loadingEmptyCd"));
  // The loading view in a layer of its own, as pages that repaint often place it.
  static ShotController shot;
  row->pack_start(*Gtk::make_managed<ShotView>(Gtk::make_managed<FirstRefresh>(), shot));
  // An avatar whose host refuses: the grey disc, then the error picture, with a border.
  CircleImageOptions avatar;
  avatar.url = "http://127.0.0.1:9/avatar.png";
  avatar.radius = 30;
  avatar.borderWidth = 2;
  row->pack_start(*gallery::track("avatar", Gtk::make_managed<CircleImage>(avatar)));
  return row;
}

gallery::GalleryPage page("views", buildViews);

}  // namespace
