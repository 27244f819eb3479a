#include "components/picker/week_picker_view.h"

#include <gtkmm/label.h>

#include <algorithm>

#include "init/constants.h"
#include "res/language/language_service.h"
#include "utils/toast_util.h"

namespace moravin {

WeekPickerView::WeekPickerView(CustomRepeatModel& model, std::function<void(const std::vector<EWeek>&)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, static_cast<int>(10 * scaleFactor)),
      model_(model),
      onChanged_(std::move(onChanged)) {
  set_margin_top(static_cast<int>(5 * scaleFactor));
  const int w = static_cast<int>(60 * scaleFactor), h = static_cast<int>(30 * scaleFactor);
  auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* second = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  first->set_homogeneous(true);
  second->set_homogeneous(true);
  for (int d = 1; d <= 7; ++d) {
    auto* chip = Gtk::make_managed<Gtk::Button>();
    auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr("calFullWeek" + std::to_string(d)));
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->override_font(Pango::FontDescription("12"));
    chip->add(*label);
    chip->set_size_request(w, h);
    chip->set_halign(Gtk::ALIGN_CENTER);
    chip->get_style_context()->add_class("moravin-chip");
    chip->signal_clicked().connect([this, d] { tap(static_cast<EWeek>(d)); });
    chips_[static_cast<std::size_t>(d - 1)] = chip;
    (d <= 4 ? first : second)->pack_start(*chip, true, true);
  }
  // Keeps the second row's chips under the first row's.
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_size_request(w, h);
  second->pack_start(*spacer, true, true);
  pack_start(*first, false, false);
  pack_start(*second, false, false);
  refresh();
}

void WeekPickerView::tap(EWeek day) {
  if (!model_.toggleWeek(day)) ToastUtil::waring(LanguageService::tr("selectAtLeastOne"));
  refresh();
  if (onChanged_) onChanged_(model_.weeks());
}

void WeekPickerView::refresh() {
  const auto& weeks = model_.weeks();
  for (int d = 1; d <= 7; ++d) {
    auto ctx = chips_[static_cast<std::size_t>(d - 1)]->get_style_context();
    if (std::find(weeks.begin(), weeks.end(), static_cast<EWeek>(d)) != weeks.end()) {
      ctx->add_class("chosen");
    } else {
      ctx->remove_class("chosen");
    }
  }
}

}  // namespace moravin
