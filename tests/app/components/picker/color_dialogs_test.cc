// The colour picker and the palette dialogs on real widgets: what the pointer reports,
// what each palette hands its callbacks, which swatch is marked, and that cancelling the
// custom colour dialog reports nothing.
#include <optional>
#include <stdexcept>
#include <vector>

#include "components/dialog/dialog_util.h"
#include "components/picker/color_multi_dialog.h"
#include "components/picker/color_note_dialog.h"
#include "components/picker/color_note_text_dialog.h"
#include "components/picker/color_picker.h"
#include "components/picker/color_picker_dialog.h"
#include "components/picker/custom_color_dialog.h"
#include "components/picker/model/color_palettes.h"
#include "picker_widget_fixture.h"
#include "res/theme/zq_colors.h"
#include "support/keys.h"

namespace moravin {
namespace {

using test::PickerWidgetTest;

// The marked swatches of palette `p`, by index.
std::vector<std::size_t> marked(ColorPalettePanel& panel, std::size_t p, std::size_t count) {
  std::vector<std::size_t> out;
  // swatch throws std::out_of_range past a palette's end, so count must not exceed the number of
  // entries.
  for (std::size_t i = 0; i < count; ++i) {
    if (panel.swatch(p, i).chosen()) out.push_back(i);
  }
  return out;
}

TEST_F(PickerWidgetTest, PickerDragReportsEveryStepAndKeepsTheHueOfGrey) {
  std::vector<Color> reports;
  ColorPicker::Options o;
  o.color = Color(0xFFFF0000);
  o.onChanged = [&](Color c) { reports.push_back(c); };
  auto* picker = Gtk::make_managed<ColorPicker>(o);
  content_->pack_start(*picker, false, false);
  show();
  // The pointer positions below are pixels in the area, so it must have its full width of 300
  // first.
  ASSERT_TRUE(test::pumpUntil([&] { return picker->area().get_allocated_width() == 300; }));
  EXPECT_TRUE(reports.empty()) << "nothing is reported for the picker's own start";

  // Left edge: saturation 0 (grey), but the hue stays red, so moving right gets red back.
  picker->area().pointerAt(-20, 0);
  // x = -20 is clamped to 0, giving saturation 0, and y = 0 gives value 1, which together are
  // white.
  EXPECT_EQ(reports.back(), Color(0xFFFFFFFF));
  // White carries no hue of its own, so this holds only if the picker keeps its HSV state instead
  // of deriving it from the reported colour.
  EXPECT_DOUBLE_EQ(picker->currentHsvColor().hue, 0);
  picker->slider().pointerAt(picker->slider().get_allocated_width() + 50);  // right dead end
  EXPECT_DOUBLE_EQ(picker->currentHsvColor().hue, 359);
  // The slider has 15 dead pixels at each end, so the track is the width less 30; a third of the
  // way along it is 359 / 3, about 119.67, which the label later shows as 120°.
  picker->slider().pointerAt(15 + (picker->slider().get_allocated_width() - 30) / 3.0);
  EXPECT_NEAR(picker->currentHsvColor().hue, 359.0 / 3, 1e-9);
  // 300 of 300 across is saturation 1, and 150 down leaves value 0.5.
  picker->area().pointerAt(300, 150);  // right edge, half way down
  EXPECT_DOUBLE_EQ(picker->currentHsvColor().saturation, 1);
  EXPECT_DOUBLE_EQ(picker->currentHsvColor().value, 0.5);
  // Four pointer moves so far, one report for each, the slider's included.
  EXPECT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports.back(), picker->currentHsvColor().toColor());
  const auto numbers = picker->label().values();
  EXPECT_EQ(numbers[0], std::to_string(reports.back().red()));
  picker->label().formats().choose(1);
  ASSERT_TRUE(test::pumpUntil([&] { return picker->label().colorType() == ColorLabelType::hsv; }));
  EXPECT_EQ(picker->label().values(), (std::array<std::string, 3>{"120°", "100%", "50%"}));
  test::shot(*window_, "color_picker");
}

// A tall picker narrower than the numbers' row scales the row as a whole to the width
// (nothing cut, nothing overflowing); a wide enough one leaves it as it is.
TEST_F(PickerWidgetTest, NumberRowScalesToFitItsWidth) {
  ColorPicker::Options narrow;
  narrow.color = Color(0xFF123456);
  narrow.width = 110;
  ColorPicker::Options roomy = narrow;
  roomy.width = 300;
  auto* small = Gtk::make_managed<ColorPicker>(narrow);
  auto* large = Gtk::make_managed<ColorPicker>(roomy);
  // With the default fill alignment the box would stretch the picker to its own width, and the
  // label would not stay at 110.
  small->set_halign(Gtk::ALIGN_START);
  large->set_halign(Gtk::ALIGN_START);
  content_->pack_start(*small, false, false);
  content_->pack_start(*large, false, false);
  show();
  ColorPickerLabel& label = small->label();
  ASSERT_TRUE(test::pumpUntil([&] { return label.get_allocated_width() == 110 && label.scale() < 1; }));
  // Every text of the row lies inside the label's width once the scale is laid out.
  const auto inside = [&] {
    for (Gtk::Label* text : test::findAll<Gtk::Label>(&label)) {
      int x = 0, y = 0;
      if (!text->translate_coordinates(label, 0, 0, x, y)) return false;
      // One pixel of slack allows for rounding the scaled text sizes to whole pixels.
      if (x < 0 || x + text->get_allocated_width() > label.get_allocated_width() + 1) return false;
    }
    return true;
  };
  ASSERT_TRUE(test::pumpUntil(inside)) << "scale " << label.scale();
  // The lower bound catches a row that is shrunk again and again on successive layouts, which
  // would still pass the check that it fits.
  EXPECT_GT(label.scale(), 0.35) << "scaled to the width, not further";
  // The format drop-down's chevron shrinks with the texts.
  EXPECT_LT(label.formats().chevron().get_allocated_width(), large->label().formats().chevron().get_allocated_width());
  // The red, green and blue of 0x123456 in decimal: 0x12 = 18, 0x34 = 52, 0x56 = 86. Scaling must
  // not alter the texts.
  EXPECT_EQ(label.values(), (std::array<std::string, 3>{"18", "52", "86"}));
  EXPECT_DOUBLE_EQ(large->label().scale(), 1);
}

TEST_F(PickerWidgetTest, PickerDialogReportsTheTappedEntryAfterClosing) {
  show();
  struct Case {
    const char* name;
    std::size_t index;
    std::optional<Color> expected;
  };
  // Entry 0 is the default and reports null, entry 1 leads to the custom colour dialog, and the
  // fixed colours begin at entry 2, so textColors()[0] is swatch 2.
  const Case cases[] = {{"default", 0, std::nullopt}, {"first fixed", 2, ColorPalettes::textColors()[0]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A list of optionals tells a reported null (one empty element) from no report at all (an
    // empty list).
    std::vector<std::optional<Color>> got;
    DialogUtil::showColorPickerDialog([&](std::optional<Color> v) { got.push_back(v); }, std::nullopt);
    auto* dialog = test::topOf<ColorPickerDialog>(*host_);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(marked(dialog->panel(), 0, 24).empty()) << "no colour given, nothing marked";
    dialog->panel().swatch(0, c.index).clicked();
    ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.expected);
  }
  // A given colour of the table is marked.
  DialogUtil::showColorPickerDialog([](std::optional<Color>) {}, ColorPalettes::textColors()[3]);
  auto* dialog = test::topOf<ColorPickerDialog>(*host_);
  ASSERT_NE(dialog, nullptr);
  // Fixed colour 3 sits behind the two special entries: 3 + 2 = 5.
  EXPECT_EQ(marked(dialog->panel(), 0, 24), std::vector<std::size_t>{5});
  test::shot(*window_, "color_picker_dialog");
}

TEST_F(PickerWidgetTest, MultiDialogDefaultBackgroundReportsNullToTheBackgroundOnly) {
  show();
  int textCalls = 0;
  std::vector<std::optional<Color>> bg;
  // The first callback takes the background and the second the text. Both have the same type, so
  // swapping them would still compile.
  DialogUtil::showColorMultiDialog([&](std::optional<Color> v) { bg.push_back(v); },
                                   [&](std::optional<Color>) { ++textCalls; }, Color(0xFF282828), Color(0xFFFFD9E9));
  auto* dialog = test::topOf<ColorMultiDialog>(*host_);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(marked(dialog->panel(), 0, 24), std::vector<std::size_t>{9});
  EXPECT_EQ(marked(dialog->panel(), 1, 24), std::vector<std::size_t>{19});
  test::shot(*window_, "color_multi_dialog");
  // Entry 0 of palette 1 is the default background: one null must reach bg, and the text callback
  // must stay silent.
  dialog->panel().swatch(1, 0).clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(textCalls, 0);
  EXPECT_EQ(bg, (std::vector<std::optional<Color>>{std::nullopt}));
}

TEST_F(PickerWidgetTest, NoteDialogReportsEveryPairAndStaysOpen) {
  show();
  std::vector<std::pair<std::optional<Color>, std::optional<Color>>> got;
  DialogUtil::showColorNoteDialog([&](auto b, auto t) { got.emplace_back(b, t); }, std::nullopt);
  auto* dialog = test::topOf<ColorNoteDialog>(*host_);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(marked(dialog->panel(), 0, 16), std::vector<std::size_t>{0}) << "no colour: the default is marked";
  dialog->panel().swatch(0, 2).clicked();
  // The second click is on the swatch that is already marked; it must report again, hence two
  // entries in got for one colour pair.
  dialog->panel().swatch(0, 2).clicked();
  test::pumpPending();
  EXPECT_EQ(host_->count(), 1u);
  const auto pair = ColorPalettes::notePairs()[0];
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], std::make_pair(std::optional<Color>(pair.first), std::optional<Color>(pair.second)));
  EXPECT_EQ(marked(dialog->panel(), 0, 16), std::vector<std::size_t>{2});
  dialog->panel().swatch(0, 0).clicked();
  // The default clears both halves of the pair, not only the background.
  EXPECT_EQ(got.back(), std::make_pair(std::optional<Color>(), std::optional<Color>()));
  // A colour outside the pairs marks nothing.
  host_->closeTop();
  DialogUtil::showColorNoteDialog([](auto, auto) {}, Color(0xFF123456));
  // The old pointer belonged to the dialog just closed, so it has to be looked up again before
  // use.
  dialog = test::topOf<ColorNoteDialog>(*host_);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(marked(dialog->panel(), 0, 16).empty());
}

// A palette dialog takes the keyboard as it opens, on the marked swatch (the first
// palette's, else its first swatch), the arrows move along the grid as drawn (a palette's
// entries 2i and 2i + 1 one over the other in column i, the palettes one under the other)
// and Enter picks. It opened with the keyboard nowhere, and the toolkit's own arrow moves
// went down for Right.
TEST_F(PickerWidgetTest, PaletteDialogsByKeys) {
  show();
  test::focusWindow(*window_);
  int picks = 0;
  using Place = std::pair<std::size_t, std::size_t>;  // palette, entry
  struct Case {
    const char* name;
    std::function<ColorPalettePanel*()> open;
    Place start;
    std::vector<std::pair<guint, Place>> moves;
  };
  // In the first case entry 9 is the lower one of column 4. Right gives 11 (column 5), Down
  // crosses to the upper entry of column 5 in the next palette, 10, and Up comes back to 11. Left
  // returns to 9, Up reaches 8, and a further Up stays there because nothing lies above.
  const Case cases[] = {
      {"multi, text colour marked",
       [&] {
         DialogUtil::showColorMultiDialog([&](std::optional<Color>) { ++picks; }, [&](std::optional<Color>) { ++picks; },
                                          Color(0xFF282828), Color(0xFFFFD9E9));
         auto* dialog = test::topOf<ColorMultiDialog>(*host_);
         return dialog != nullptr ? &dialog->panel() : nullptr;
       },
       {0, 9},
       {{GDK_KEY_Right, {0, 11}}, {GDK_KEY_Down, {1, 10}}, {GDK_KEY_Up, {0, 11}}, {GDK_KEY_Left, {0, 9}},
        {GDK_KEY_Up, {0, 8}}, {GDK_KEY_Up, {0, 8}}}},
      {"note, nothing chosen: the default",
       [&] {
         // With a single palette the edges hold the focus: Left on entry 0 stays, Right goes to 2,
         // Down to 3, and a second Down has no palette to move on to.
         DialogUtil::showColorNoteDialog([&](auto, auto) { ++picks; }, std::nullopt);
         auto* dialog = test::topOf<ColorNoteDialog>(*host_);
         return dialog != nullptr ? &dialog->panel() : nullptr;
       },
       {0, 0},
       {{GDK_KEY_Left, {0, 0}}, {GDK_KEY_Right, {0, 2}}, {GDK_KEY_Down, {0, 3}}, {GDK_KEY_Down, {0, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the focus left from before, so that a swatch found focused was focused by the opening
    // dialog itself.
    window_->unset_focus();
    ColorPalettePanel* panel = c.open();
    ASSERT_NE(panel, nullptr);
    // Finds the focused swatch by comparing addresses. The bounds 2 and 24 are only upper limits:
    // a palette that is shorter or absent throws, which ends its inner loop.
    const auto placeOfFocus = [&]() -> std::optional<Place> {
      for (std::size_t p = 0; p < 2; ++p) {
        for (std::size_t i = 0; i < 24; ++i) {
          try {
            if (&panel->swatch(p, i) == window_->get_focus()) return Place{p, i};
          } catch (const std::out_of_range&) {
            break;
          }
        }
      }
      return std::nullopt;
    };
    ASSERT_TRUE(test::pumpUntil([&] { return placeOfFocus() == c.start; }))
        << "the keyboard is on " << (window_->get_focus() ? window_->get_focus()->get_name().raw() : "nothing");
    for (const auto& [key, to] : c.moves) {
      test::sendKey(*window_, key);
      EXPECT_EQ(placeOfFocus(), std::optional<Place>(to)) << gdk_keyval_name(key);
    }
    // picks runs on across the cases, so Enter is measured against the count just before it.
    const int before = picks;
    test::sendKey(*window_, GDK_KEY_Return);
    test::pumpPending();
    EXPECT_EQ(picks, before + 1) << "Enter picked nothing";
    // The note dialog stays open after a pick while the multi dialog closes by itself; closing
    // until nothing is left serves both, so the next case starts with an empty host.
    while (host_->closeTop()) {
    }
    test::pumpPending();
  }
}

TEST_F(PickerWidgetTest, CustomDialogStartsAtTheWorkingColourAndCancelReportsNothing) {
  show();
  // Runs once with a colour and once without; in the second round the picker must start at the
  // bodyText theme colour.
  for (const std::optional<Color>& given : {std::optional<Color>(Color(0xFF3737F4)), std::optional<Color>()}) {
    std::vector<std::optional<Color>> got;
    DialogUtil::showColorNoteTextDialog([&](std::optional<Color> v) { got.push_back(v); }, given);
    auto* dialog = test::topOf<ColorNoteTextDialog>(*host_);
    ASSERT_NE(dialog, nullptr);
    dialog->panel().swatch(0, 1).clicked();
    // Waiting for a count of 1 as well makes sure that the palette dialog has gone and only the
    // custom one is left.
    ASSERT_TRUE(test::pumpUntil([&] { return test::topOf<CustomColorDialog>(*host_) != nullptr && host_->count() == 1; }));
    auto* custom = test::topOf<CustomColorDialog>(*host_);
    EXPECT_EQ(custom->picker().currentHsvColor().toColor(), given.value_or(ZQColors::getColor("bodyText")));
    // Moves the colour away from its start, so that cancelling has a change to discard.
    custom->picker().area().pointerAt(10, 10);
    custom->cancelButton().clicked();
    ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
    EXPECT_TRUE(got.empty());
  }
  // Confirm hands over the dragged colour.
  std::vector<std::optional<Color>> got;
  DialogUtil::showColorPickerDialog([&](std::optional<Color> v) { got.push_back(v); }, Color(0xFF3D3D3D));
  test::topOf<ColorPickerDialog>(*host_)->panel().swatch(0, 1).clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return test::topOf<CustomColorDialog>(*host_) != nullptr && host_->count() == 1; }));
  auto* custom = test::topOf<CustomColorDialog>(*host_);
  test::shot(*window_, "custom_color_dialog");
  // Both coordinates lie outside the area and are clamped to its corner, where saturation and
  // value are 1.
  custom->picker().area().pointerAt(1000, -5);  // top right: the pure hue
  // Read before confirming, because the dialog and its picker must not be used once it has closed.
  const Color dragged = custom->picker().currentHsvColor().toColor();
  custom->confirmButton().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(got, (std::vector<std::optional<Color>>{dragged}));
}

}  // namespace
}  // namespace moravin
