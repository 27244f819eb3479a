// The rich field on a real text view: after random edits the hidden stretches are exactly
// those of a fresh build; Backspace and Delete take a hidden stretch whole, arrows never
// stop in one; rows grow down the text; the day editor's menu offers the field's entries.
#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <random>

#include "components/richtext/rich_text_field.h"
#include "utils/color.h"
#include "utils/markdown/mark_down.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

std::string line(std::string text, bool completed, std::optional<std::uint32_t> color) {
  MarkDown md;
  md.text = std::move(text);
  md.completed = completed;
  md.color = color;
  md.id = "1214101010123";
  MarkDown::MakeOptions o;
  o.genId = false;
  return md.make(o);
}

std::vector<RichTextField::Range> freshHidden(const std::string& text) {
  std::vector<RichTextField::Range> out;
  int at = 0;
  for (const SpanPiece& p : ZQSpecialTextSpanBuilder().build(text, {})) {
    const int n = TextEditingController::charCount(p.hidden ? p.actual : p.text);
    if (p.hidden && n > 0) out.push_back({at, at + n});
    at += n;
  }
  return out;
}

// Each visible character's look, as a fresh build gives it and as the buffer's tags show
// it: colour (0 for the text's own) and whether it is struck through.
using Looks = std::vector<std::pair<std::uint32_t, bool>>;

Looks freshLooks(const std::string& text) {
  Looks out;
  for (const SpanPiece& p : ZQSpecialTextSpanBuilder().build(text, {})) {
    if (p.hidden) continue;
    const int n = TextEditingController::charCount(p.text);
    out.insert(out.end(), n, {p.style.color.value_or(0), p.style.decoration == TextDecoration::lineThrough});
  }
  return out;
}

Looks taggedLooks(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::vector<RichTextField::Range>& hidden) {
  Looks out;
  std::size_t h = 0;
  for (Gtk::TextIter it = buffer->begin(); !it.is_end(); it.forward_char()) {
    const int at = it.get_offset();
    while (h < hidden.size() && hidden[h].end <= at) ++h;
    if (h < hidden.size() && hidden[h].start <= at) continue;
    std::pair<std::uint32_t, bool> look{0, false};
    for (const auto& tag : it.get_tags()) {
      if (tag->property_foreground_set()) {
        const Gdk::RGBA c = tag->property_foreground_rgba();
        look.first = Color::fromARGB(static_cast<int>(c.get_alpha() * 255 + 0.5), static_cast<int>(c.get_red() * 255 + 0.5),
                                     static_cast<int>(c.get_green() * 255 + 0.5), static_cast<int>(c.get_blue() * 255 + 0.5))
                         .value();
      }
      if (tag->property_strikethrough_set() && tag->property_strikethrough()) look.second = true;
    }
    out.push_back(look);
  }
  return out;
}

class RichTextFieldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
  RichTextField& make(const std::string& text) {
    holder_ = std::make_shared<TextEditingController>(text);
    RichTextFieldOptions o;
    o.spanBuilder = std::make_shared<ZQSpecialTextSpanBuilder>();
    o.contextMenuBuilder = ExtendedContextMenuBuilder;
    field_ = std::make_unique<RichTextField>(holder_, nullptr, o);
    window_.set_default_size(400, 300);
    window_.add(*field_);
    window_.show_all();
    EXPECT_TRUE(test::pumpUntil([&] { return field_->get_mapped(); }));
    return *field_;
  }
  int caret() { return field_->get_buffer()->get_insert()->get_iter().get_offset(); }
  void placeCaret(int at) { field_->get_buffer()->place_cursor(field_->get_buffer()->get_iter_at_offset(at)); }

  Gtk::Window window_;
  std::shared_ptr<TextEditingController> holder_;
  std::unique_ptr<RichTextField> field_;
};

TEST_F(RichTextFieldTest, RandomEditsEndWithAFreshBuildsRanges) {
  const std::string body = "plain [x] line\n" + line("done", true, std::nullopt) + "\n" + line("red", false, 0xFFFF0000u) +
                           "\n" + line("old red", true, 0xFF00FF00u) + "\nlast";
  RichTextField& field = make(body);
  auto buffer = field.get_buffer();
  std::mt19937 random(20261214);
  const std::vector<std::string> inserts = {"a", "\n", "[", "]", "中", "[+]", "<font", "</font>"};
  for (int step = 0; step < 300; ++step) {
    const int size = buffer->size();
    if (random() % 3 != 0 || size == 0) {
      const int at = static_cast<int>(random() % static_cast<unsigned>(size + 1));
      buffer->insert(buffer->get_iter_at_offset(at), inserts[random() % inserts.size()]);
    } else {
      const int at = static_cast<int>(random() % static_cast<unsigned>(size));
      const int n = 1 + static_cast<int>(random() % 4);
      buffer->erase(buffer->get_iter_at_offset(at), buffer->get_iter_at_offset(std::min(size, at + n)));
    }
    const std::string text = buffer->get_text(true);
    ASSERT_EQ(holder_->text(), text) << "step " << step;
    ASSERT_EQ(field.taggedHiddenRanges(), freshHidden(text)) << "step " << step << ": " << text;
    // Only the edited stretch is tagged again: the rest must still look as a fresh build.
    ASSERT_EQ(taggedLooks(buffer, freshHidden(text)), freshLooks(text)) << "step " << step << ": " << text;
  }
  // The holder's own changes reach the field the same way.
  holder_->setText(body);
  EXPECT_EQ(field.taggedHiddenRanges(), freshHidden(body));
}

TEST_F(RichTextFieldTest, DeletesTakeHiddenStretchesWholeAndArrowsSkipThem) {
  const std::string done = line("buy milk", true, std::nullopt);
  const std::string red = line("red", false, 0xFFFF0000u);
  const std::string text = "plain\n" + done + "\n" + red + "\nend";
  RichTextField& field = make(text);
  field.grab_focus();
  const int prefix = static_cast<int>(done.size() - std::string("buy milk").size());

  // Right from the end of "plain" lands after the hidden commands, left comes back.
  placeCaret(5);
  g_signal_emit_by_name(field.gobj(), "move-cursor", GTK_MOVEMENT_VISUAL_POSITIONS, 1, FALSE);
  EXPECT_EQ(caret(), 6 + prefix);
  g_signal_emit_by_name(field.gobj(), "move-cursor", GTK_MOVEMENT_VISUAL_POSITIONS, -1, FALSE);
  EXPECT_EQ(caret(), 5);
  placeCaret(6 + 2);  // a click inside the commands
  EXPECT_EQ(caret(), 6 + prefix);

  // Backspace after the commands removes all of them, nothing else.
  g_signal_emit_by_name(field.gobj(), "backspace");
  EXPECT_EQ(holder_->text(), "plain\nbuy milk\n" + red + "\nend");

  // Delete before "</font>" removes the whole closing tag.
  const int redText = static_cast<int>(std::string("plain\nbuy milk\n").size() + red.size() - 7);
  placeCaret(redText);
  g_signal_emit_by_name(field.gobj(), "delete-from-cursor", GTK_DELETE_CHARS, 1);
  EXPECT_EQ(holder_->text(), "plain\nbuy milk\n" + red.substr(0, red.size() - 7) + "\nend");
}

TEST_F(RichTextFieldTest, RowsAndTheDayEditorsMenu) {
  RichTextField& field = make("one\ntwo\n" + line("three", true, std::nullopt));
  test::pumpPending();
  const auto first = field.rowOf(0), second = field.rowOf(5), third = field.rowOf(9);
  EXPECT_GT(first.height, 0);
  EXPECT_EQ(second.y, first.y + first.height);
  EXPECT_EQ(third.y, second.y + second.height);

  field.get_buffer()->select_range(field.get_buffer()->get_iter_at_offset(0),
                                   field.get_buffer()->get_iter_at_offset(3));
  std::vector<TextMenuEntryType> kinds;
  const ZQTextSelectionToolbar toolbar = ExtendedContextMenuBuilder(field, {});
  for (const auto& e : toolbar.entries()) kinds.push_back(e.type);
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds.front(), TextMenuEntryType::cut);
  EXPECT_EQ(kinds[1], TextMenuEntryType::copy);
  EXPECT_EQ(kinds.back(), TextMenuEntryType::selectAll);
}

}  // namespace
}  // namespace moravin
