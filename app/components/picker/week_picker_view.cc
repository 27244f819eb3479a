/*
 * Shows seven fixed-size day chips in two rows and edits the weekday list of a model it does not
 * own. A click goes through tap, which asks the model to toggle the day, repaints every chip from
 * the model and then tells the owner. Days count from 1 to 7, while the chip and label arrays
 * start at 0, hence the `d - 1` throughout. The view does not listen for language changes itself;
 * its owner has to call retranslate.
 */
#include "components/picker/week_picker_view.h"

#include <algorithm>

#include "init/constants.h"
#include "res/language/language_service.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

// A chip of exactly its box's size: a long name must not widen it, its label shrinks instead.
class Chip final : public Gtk::Button {
 public:
  Chip(int width, int height) : width_(width), height_(height) {}

 protected:
  // All four size queries are overridden because GTK may measure a widget on its own or for a
  // given width or height. A query left to the button would bring back a size based on the label.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = width_; }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override { minimum = natural = height_; }
  void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
    minimum = natural = height_;
  }
  void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
    minimum = natural = width_;
  }

 private:
  int width_;
  int height_;
};

}  // namespace

WeekPickerView::WeekPickerView(CustomRepeatModel& model, std::function<void(const std::vector<EWeek>&)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, static_cast<int>(10 * scaleFactor)),
      model_(model),
      onChanged_(std::move(onChanged)) {
  set_margin_top(static_cast<int>(5 * scaleFactor));
  const int w = static_cast<int>(60 * scaleFactor), h = static_cast<int>(30 * scaleFactor);
  auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* second = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  // Equal slots in both rows let the columns line up.
  first->set_homogeneous(true);
  second->set_homogeneous(true);
  for (int d = 1; d <= 7; ++d) {
    auto* chip = Gtk::make_managed<Chip>(w, h);
    TextStyle style;
    style.fontSize = 12;
    style.fontWeight = 400;
    auto* label = Gtk::make_managed<FittedLabel>(LanguageService::tr("calFullWeek" + std::to_string(d)), style,
                                                 /*centred=*/true);
    label->setMinFontSize(6);
    // White on a chosen chip, "subtitleText" otherwise: the chip's style sheet decides.
    label->setCssColor(true);
    labels_[static_cast<std::size_t>(d - 1)] = label;
    chip->add(*label);
    // Centring keeps the chip at its own width; by default it would be stretched to fill its slot.
    chip->set_halign(Gtk::ALIGN_CENTER);
    chip->get_style_context()->add_class("moravin-chip");
    // `d` is captured by value, so each chip keeps its own day after the loop moves on. Friday,
    // for example, is 5, sits at index 4 and is the first chip of the second row.
    chip->signal_clicked().connect([this, d] { tap(static_cast<EWeek>(d)); });
    chips_[static_cast<std::size_t>(d - 1)] = chip;
    (d <= 4 ? first : second)->pack_start(*chip, true, true);
  }
  // Keeps the second row's chips under the first row's.
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_size_request(w, h);
  // With the spacer the second row also has four children. With three, each slot would be a third
  // of the width instead of a quarter.
  second->pack_start(*spacer, true, true);
  pack_start(*first, false, false);
  pack_start(*second, false, false);
  refresh();
}

void WeekPickerView::tap(EWeek day) {
  // A refused toggle still runs on to the refresh and the callback, so the owner must expect a
  // call with an unchanged list.
  if (!model_.toggleWeek(day)) ToastUtil::waring(LanguageService::tr("selectAtLeastOne"));
  refresh();
  if (onChanged_) onChanged_(model_.weeks());
}

void WeekPickerView::retranslate() {
  for (int d = 1; d <= 7; ++d) {
    // Only the texts change: the chip sizes are fixed, so a longer name does not move the layout.
    labels_[static_cast<std::size_t>(d - 1)]->setText(LanguageService::tr("calFullWeek" + std::to_string(d)));
  }
}

void WeekPickerView::refresh() {
  const auto& weeks = model_.weeks();
  for (int d = 1; d <= 7; ++d) {
    // Chips are matched with the model one by one instead of flipping the tapped one, so a refused
    // tap needs no undoing. Adding a class already present, or removing an absent one, has no
    // effect.
    auto ctx = chips_[static_cast<std::size_t>(d - 1)]->get_style_context();
    if (std::find(weeks.begin(), weeks.end(), static_cast<EWeek>(d)) != weeks.end()) {
      ctx->add_class("chosen");
    } else {
      ctx->remove_class("chosen");
    }
  }
}

}  // namespace moravin
