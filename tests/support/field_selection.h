// Whether a single-line field shows its selection only while it has the keyboard, judged
// by what the field draws: with the focus on `other`, the selected text must look as the
// unselected text does; given the focus back without selecting, the selection is still
// there and drawn. The field must hold some text in a shown window. Needs an X display.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <vector>

#include "support/keys.h"
#include "support/main_loop.h"

namespace moravin::test {

inline void expectSelectionShownOnlyWhileFocused(Gtk::Window& window, Gtk::Entry& field, Gtk::Widget& other) {
  focusWindow(window);
  ASSERT_TRUE(pumpUntil([&] { return field.get_allocated_width() > 1 && field.get_realized(); }));
  // What the field draws, as the bytes of an image of its size.
  auto pixels = [&] {
    pumpPending();
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, field.get_allocated_width(), field.get_allocated_height());
    gtk_widget_draw(GTK_WIDGET(field.gobj()), Cairo::Context::create(surface)->cobj());
    surface->flush();
    const unsigned char* data = surface->get_data();
    return std::vector<unsigned char>(data, data + surface->get_stride() * surface->get_height());
  };
  auto differing = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
      if (!std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i)) ++n;
    }
    return n;
  };
  const int length = static_cast<int>(field.get_text_length());
  ASSERT_GT(length, 0);
  int start = 0, end = 0;

  field.grab_focus();  // selects the whole text, as Tab into it does
  ASSERT_TRUE(field.has_focus());
  ASSERT_TRUE(field.get_selection_bounds(start, end));
  const auto focusedSelected = pixels();

  other.grab_focus();
  ASSERT_FALSE(field.has_focus());
  ASSERT_TRUE(field.get_selection_bounds(start, end)) << "the selection is kept";
  const auto unfocusedSelected = pixels();
  field.select_region(0, 0);
  const auto unfocusedPlain = pixels();
  EXPECT_EQ(differing(unfocusedSelected, unfocusedPlain), 0) << "an unfocused field shows a selection";

  field.select_region(0, length);
  field.grab_focus_without_selecting();
  ASSERT_TRUE(field.has_focus());
  ASSERT_TRUE(field.get_selection_bounds(start, end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, length);
  // The selection covers the text: far more than a caret's few columns differ.
  EXPECT_GT(differing(pixels(), unfocusedPlain), 4 * field.get_allocated_height()) << "the selection is drawn again";
  EXPECT_EQ(differing(pixels(), focusedSelected), 0);
}

}  // namespace moravin::test
