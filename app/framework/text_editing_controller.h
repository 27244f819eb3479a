// The text of one input field and its selection, owned by the page or controller that
// reads it; the field on screen binds to it, shows it and writes the user's edits back.
// Offsets count characters (Unicode code points), never bytes. No GTK. UI thread.
#pragma once

#include <sigc++/signal.h>

#include <string>
#include <string_view>

namespace moravin {

struct TextSelection {
  int baseOffset = 0;    // where the selection started
  int extentOffset = 0;  // where it ends (the caret)
  [[nodiscard]] int start() const { return baseOffset < extentOffset ? baseOffset : extentOffset; }
  [[nodiscard]] int end() const { return baseOffset < extentOffset ? extentOffset : baseOffset; }
  [[nodiscard]] bool isCollapsed() const { return baseOffset == extentOffset; }
  [[nodiscard]] static TextSelection collapsed(int offset) { return {offset, offset}; }
  bool operator==(const TextSelection&) const = default;
};

class TextEditingController final {
 public:
  explicit TextEditingController(std::string text = {});
  TextEditingController(const TextEditingController&) = delete;
  TextEditingController& operator=(const TextEditingController&) = delete;

  [[nodiscard]] const std::string& text() const { return text_; }
  // Characters in the text.
  [[nodiscard]] int length() const { return length_; }
  [[nodiscard]] bool empty() const { return text_.empty(); }
  [[nodiscard]] TextSelection selection() const { return selection_; }

  // Replaces the text and puts the caret after it. Text that is not UTF-8 is taken up to
  // its first bad byte.
  void setText(std::string text);
  // Replaces text and selection together (one change); the selection is clamped.
  void setValue(std::string text, TextSelection selection);
  void setSelection(TextSelection selection);
  void clear() { setText({}); }
  // The characters [start, end) of the text (clamped).
  [[nodiscard]] std::string substring(int start, int end) const;

  // After every change of text or selection.
  [[nodiscard]] sigc::signal<void()>& signalChanged() { return changed_; }

  // Characters in a UTF-8 text; byte offset of the character `offset` (clamped).
  [[nodiscard]] static int charCount(std::string_view text);
  [[nodiscard]] static std::size_t byteOffset(std::string_view text, int offset);

 private:
  [[nodiscard]] TextSelection clamp(TextSelection s) const;

  std::string text_;
  int length_ = 0;
  TextSelection selection_;
  sigc::signal<void()> changed_;
};

}  // namespace moravin
