/*
 * Holds one field's text as valid UTF-8 with a cached character count and a selection that stays
 * within it. Incoming text is repaired by validText before it is measured or compared. setText
 * goes through setValue, which, like setSelection, clamps first and emits only when something
 * differs.
 */
#include "framework/text_editing_controller.h"

#include <glib.h>

#include <algorithm>

namespace moravin {

namespace {

// A field holds UTF-8 text only: a NUL or a byte sequence that is not UTF-8 becomes U+FFFD
// where it stood, so no text after it is lost (cutting it there would lose that text at
// the next save).
std::string validText(std::string text) {
  // With an explicit length, validation also fails on an embedded NUL, so such text takes the
  // repair path too.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

}  // namespace

TextEditingController::TextEditingController(std::string text) : text_(validText(std::move(text))) {
  length_ = charCount(text_);
  selection_ = TextSelection::collapsed(length_);
}

int TextEditingController::charCount(std::string_view text) {
  return static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

std::size_t TextEditingController::byteOffset(std::string_view text, int offset) {
  std::size_t i = 0;
  for (int n = 0; n < offset && i < text.size(); ++n) {
    i = static_cast<std::size_t>(g_utf8_next_char(text.data() + i) - text.data());
  }
  // A character cut off at the end of `text` can carry the step past the end, hence the cap. For
  // "aé", offset 2 steps 0, 1, 3.
  return std::min(i, text.size());
}

TextSelection TextEditingController::clamp(TextSelection s) const {
  return {std::clamp(s.baseOffset, 0, length_), std::clamp(s.extentOffset, 0, length_)};
}

void TextEditingController::setText(std::string text) {
  text = validText(std::move(text));
  const int length = charCount(text);
  setValue(std::move(text), TextSelection::collapsed(length));
}

void TextEditingController::setValue(std::string text, TextSelection selection) {
  text = validText(std::move(text));
  // The selection is compared only when the texts match, so clamping by the old length_ is right
  // here.
  if (text == text_ && clamp(selection) == selection_) return;
  text_ = std::move(text);
  // Must come before clamp(), which reads length_.
  length_ = charCount(text_);
  selection_ = clamp(selection);
  changed_.emit();
}

void TextEditingController::setSelection(TextSelection selection) {
  selection = clamp(selection);
  if (selection == selection_) return;
  selection_ = selection;
  changed_.emit();
}

std::string TextEditingController::substring(int start, int end) const {
  start = std::clamp(start, 0, length_);
  // With start as the lower bound, a reversed range is empty: (4, 2) in five characters becomes
  // [4, 4).
  end = std::clamp(end, start, length_);
  const std::size_t from = byteOffset(text_, start);
  const std::size_t to = byteOffset(text_, end);
  return text_.substr(from, to - from);
}

}  // namespace moravin
