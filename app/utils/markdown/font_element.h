// Reader and writer of the "font" element around a stored line (its colour and cookie).
// Stored lines are written unescaped, so the reader is tolerant: element content that is
// well-formed XML reads as XML does (child tags dropped, their text kept, CDATA literal,
// comments dropped, the five predefined entities and character references decoded);
// content that is not (a bare "<", an unclosed tag) reads as literal text with only the
// references decoded. There is no DTD and no entity beyond the five predefined, ever.
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace moravin {

class FontElement final {
 public:
  enum class Status {
    ok,         // a top-level "font" element was read
    notFont,    // the line starts with "<font" but the element has another name
    malformed,  // the start tag cannot be read (error says why)
  };
  struct Result {
    Status status = Status::notFont;
    std::string color;   // attribute values, "" when absent
    std::string cookie;
    std::string innerText;
    std::string error;
  };

  FontElement() = delete;

  // The repair a stored line gets before it is read: every further "<font...>" from
  // index 5 on and every "</font>" are removed, then one "</font>" is appended.
  [[nodiscard]] static std::string repairLine(std::string_view line);
  // Reads a repaired line (it begins with "<font" and ends with its only "</font>").
  [[nodiscard]] static Result read(std::string_view repaired);

  // Writes the element around `plain`. The stored form is unescaped (entities turned
  // back into their characters); when that form would not read back as exactly `plain`,
  // `color` and `cookie` (a "<" that forms a tag, an entity-like sequence, a stray
  // "<font"), the escaped XML form is written instead, which every XML reader reads right.
  // `color` and `cookie` are attribute values; "" leaves the attribute out.
  [[nodiscard]] static std::string write(std::string_view color, std::string_view cookie, std::string_view plain);

  // Decodes "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and character references; any other
  // "&" stays as it is. References to a line break stay undecoded: a line holds none.
  [[nodiscard]] static std::string decodeReferences(std::string_view text);
  // The stored form of a written line: when it begins with "<font", "&amp;", "&lt;",
  // "&gt;", "&quot;" and "&nbsp;" are replaced by "&", "<", ">", '"' and a blank in one
  // pass, unless the line would then read as another text (it stays as it is): so a line
  // write() had to escape survives the editors' pass over stored texts.
  [[nodiscard]] static std::string translateXml(std::string_view text);
};

}  // namespace moravin
