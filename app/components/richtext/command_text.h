// Markup opened by "[" (leading commands, or a bracket in the text) up to the line end.
#pragma once

#include "components/richtext/special_text_ext.h"

namespace moravin {

class CommandText final : public SpecialTextExt {
 public:
  static constexpr const char* kFlag = "[";
  CommandText(TextSpanStyle style, int start) : SpecialTextExt(kFlag, style, start) {}

 protected:
  [[nodiscard]] bool closesWithFontEnd() const override { return false; }
};

}  // namespace moravin
