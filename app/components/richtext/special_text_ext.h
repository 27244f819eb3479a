// A stretch of line markup that the span builder recognised by its start flag ("[" or
// "<font") and collects up to the line end; finishing it turns the stretch into hidden
// spans for its markup and a visible run for its text. No GTK.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utils/markdown/text_span.h"

namespace moravin {

// The tag that closes a coloured line's markup.
inline constexpr std::string_view kFontEndTag = "</font>";

// One displayed piece of the field's text. A hidden piece shows nothing and stands for
// `actual` at character `offset` of the text; deleting any part of it deletes all of it.
struct SpanPiece {
  std::string text;  // displayed text (empty for a hidden piece)
  TextSpanStyle style;
  bool hidden = false;
  std::string actual;  // hidden: the characters it stands for
  int offset = 0;      // hidden: where they start (characters)
  bool operator==(const SpanPiece&) const = default;
};

class SpecialTextExt {
 public:
  virtual ~SpecialTextExt() = default;
  [[nodiscard]] const std::string& startFlag() const { return startFlag_; }
  [[nodiscard]] int start() const { return start_; }
  [[nodiscard]] const std::string& content() const { return content_; }
  void append(std::string_view character) { content_ += character; }

  // The pieces of the finished stretch, its line end included.
  [[nodiscard]] std::vector<SpanPiece> finishText() const { return finish(true); }
  // The same for the text's last line, which has no line end.
  [[nodiscard]] std::vector<SpanPiece> finishTextWithoutEnd() const { return finish(false); }
  // The builder's way to the same pieces without collecting a copy of the stretch:
  // `stretch` is the start flag and what follows it up to the line end (with the line end
  // when `withEnd`), `disable` the theme's "disable" colour; the pieces go to the end of
  // `out`.
  void finishInto(std::string_view stretch, bool withEnd, std::uint32_t disable, std::vector<SpanPiece>& out) const;

 protected:
  SpecialTextExt(std::string startFlag, TextSpanStyle style, int start)
      : startFlag_(std::move(startFlag)), style_(style), start_(start) {}
  // Whether the kind closes with "</font>" after the visible text.
  [[nodiscard]] virtual bool closesWithFontEnd() const = 0;

 private:
  [[nodiscard]] std::vector<SpanPiece> finish(bool withEnd) const;

  std::string startFlag_;
  TextSpanStyle style_;
  int start_;
  std::string content_;
};

}  // namespace moravin
