// Markup opened by "<font" (a coloured line: start tag, commands, text, "</font>") up to
// the line end.
#pragma once

#include "components/richtext/special_text_ext.h"

namespace moravin {

class FontText final : public SpecialTextExt {
 public:
  static constexpr const char* kFlag = "<font";
  FontText(TextSpanStyle style, int start) : SpecialTextExt(kFlag, style, start) {}

 protected:
  [[nodiscard]] bool closesWithFontEnd() const override { return true; }
};

}  // namespace moravin
