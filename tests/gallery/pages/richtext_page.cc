// The rich field over a marked-up body: a completed line, coloured lines and plain text;
// every change logs the field's text.
#include "components/richtext/rich_text_field.h"
#include "gallery.h"
#include "utils/markdown/mark_down.h"

namespace {

using namespace moravin;

// Builds a text of several lines, some of them run through MarkDown, and shows it in a rich text
// field on the page "richtext". markedLine sets the completed flag and an optional colour and
// returns the marked-up string. The body goes into a shared controller, which the field edits and
// the change handler reads for the log.
std::string markedLine(std::string text, bool completed, std::optional<std::uint32_t> color) {
  MarkDown md;
  md.text = std::move(text);
  md.completed = completed;
  md.color = color;
  MarkDown::MakeOptions o;
  return md.make(o);
}

Gtk::Widget* buildRichText() {
  // Covers completed without colour, colour without completed, and both together. The first line
  // has brackets of its own that markedLine did not write.
  const std::string body = "Plain line with [brackets]\n" + markedLine("Buy milk", true, std::nullopt) + "\n" +
                           markedLine("Call the bank", false, 0xFFE53935u) + "\n" +
                           markedLine("Old coloured task", true, 0xFF43A047u) + "\nLast line";
  auto holder = std::make_shared<TextEditingController>(body);
  RichTextFieldOptions o;
  o.spanBuilder = std::make_shared<ZQSpecialTextSpanBuilder>();
  o.contextMenuBuilder = ExtendedContextMenuBuilder;
  auto* field = Gtk::make_managed<RichTextField>(holder, nullptr, o);
  field->set_margin_start(40);
  field->set_margin_top(20);
  holder->signalChanged().connect([holder] { gallery::logf("rich [{}]", holder->text()); });
  return gallery::track("rich", field);
}

gallery::GalleryPage page("richtext", buildRichText);

}  // namespace
