// The drop-down list of texts on real widgets: choosing by row and by keyboard, closing
// without a choice, and fading in only where it is placed.
#include "components/picker/drop_down_button.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <optional>
#include <utility>
#include <vector>

#include "picker_widget_fixture.h"

namespace moravin {
namespace {

using test::PickerWidgetTest;

std::vector<std::string> numbers(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(std::to_string(i));
  return out;
}

TEST_F(PickerWidgetTest, DropDownChoosesAndReportsOnce) {
  auto* button = Gtk::make_managed<DropDownButton>(numbers(99), 4);
  std::vector<int> reports;
  button->onChanged = [&](int i) { reports.push_back(i); };
  content_->pack_start(*button, false, false);
  show();
  EXPECT_EQ(button->faceText(), "5");
  button->popup();
  ASSERT_TRUE(test::pumpUntil([&] { return button->isOpen(); }));
  ASSERT_EQ(button->list()->get_children().size(), 99u);
  // The chosen row is marked, the others not.
  auto marks = test::findAll<PickerMarks>(button->list()->get_row_at_index(4));
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0]->kind(), PickerMarks::Kind::checkCircle);
  EXPECT_EQ(test::findAll<PickerMarks>(button->list()->get_row_at_index(5))[0]->kind(), PickerMarks::Kind::empty);
  // The chosen row has the focus: Down then Enter chooses the next one.
  ASSERT_TRUE(test::pumpUntil([&] { return button->list()->get_row_at_index(4)->is_focus(); }));
  test::sendKey(*button->list()->get_row_at_index(4), GDK_KEY_Down);
  test::sendKey(*button->list()->get_row_at_index(4), GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return !reports.empty(); }));
  EXPECT_EQ(reports, std::vector<int>{5});
  EXPECT_FALSE(button->isOpen());
  EXPECT_EQ(button->faceText(), "6");
  // A row activated by pointer.
  button->popup();
  ASSERT_TRUE(test::pumpUntil([&] { return button->isOpen(); }));
  button->list()->get_row_at_index(0)->activate();
  ASSERT_TRUE(test::pumpUntil([&] { return reports.size() == 2; }));
  EXPECT_EQ(reports.back(), 0);
}

TEST_F(PickerWidgetTest, DropDownEscapeChoosesNothing) {
  auto* button = Gtk::make_managed<DropDownButton>(numbers(3), 1);
  int reports = 0;
  button->onChanged = [&](int) { ++reports; };
  content_->pack_start(*button, false, false);
  show();
  button->popup();
  ASSERT_TRUE(test::pumpUntil([&] { return button->isOpen(); }));
  ASSERT_TRUE(test::pumpUntil([&] { return button->list()->get_row_at_index(1)->is_focus(); }));
  // A short list shows all its rows, not the one row of the scroller's minimum height.
  EXPECT_TRUE(test::pumpUntil([&] {
    const int rows = button->list()->get_allocated_height();
    return rows >= 3 * 32 && button->list()->get_parent()->get_allocated_height() >= rows;
  }));
  test::sendKey(*button->list()->get_row_at_index(1), GDK_KEY_Escape);
  ASSERT_TRUE(test::pumpUntil([&] { return !button->isOpen(); }));
  EXPECT_TRUE(button->is_focus());
  test::pumpPending();
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(button->selected(), 1);
}

TEST_F(PickerWidgetTest, DropDownListFadesInOnlyWhereItIsPlaced) {
  auto* button = Gtk::make_managed<DropDownButton>(numbers(3), 0);
  button->set_halign(Gtk::ALIGN_START);
  button->set_margin_start(300);
  button->set_margin_top(200);
  content_->pack_start(*button, false, false);
  show();
  // A loaded machine: work that outranks a plain idle keeps the loop busy between frames,
  // which still come. Frames alone must bring the list to its place before they show it.
  sigc::connection busy = Glib::signal_idle().connect([] { return true; }, Glib::PRIORITY_HIGH_IDLE + 30);
  button->popup();
  ASSERT_TRUE(button->isOpen());
  Gtk::Widget* card = button->list();
  while (card && !card->get_style_context()->has_class("moravin-dropdown-popover")) card = card->get_parent();
  ASSERT_NE(card, nullptr);
  std::vector<std::pair<int, int>> seen;  // where the card was drawn while not transparent
  card->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        int x = 0, y = 0;
        if (card->get_opacity() > 0 && card->translate_coordinates(*window_, 0, 0, x, y)) seen.emplace_back(x, y);
        return false;
      },
      false);
  const bool fadedIn = test::pumpUntil([&] { return card->get_opacity() >= 1.0 && !seen.empty(); });
  busy.disconnect();
  ASSERT_TRUE(fadedIn);
  // Where it rests once nothing holds the loop: under the face.
  std::optional<std::pair<int, int>> rest;
  ASSERT_TRUE(test::pumpUntil([&] {
    int x = 0, y = 0;
    if (card->translate_coordinates(*window_, 0, 0, x, y) && y > 200) rest.emplace(x, y);
    return rest.has_value();
  }));
  std::erase(seen, *rest);
  EXPECT_TRUE(seen.empty()) << "drawn at " << seen.front().first << "," << seen.front().second << ", placed at "
                            << rest->first << "," << rest->second;
}

}  // namespace
}  // namespace moravin
