#include "utils/markdown/font_element.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "utils/string_util.h"

namespace moravin {
namespace {

constexpr std::string_view kStartTag = "<font";
constexpr std::string_view kEndTag = "</font>";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// XML name characters, byte-wise: every non-ASCII byte counts as a name character.
bool isNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

void skipSpace(std::string_view s, std::size_t& p) {
  while (p < s.size() && isSpace(s[p])) ++p;
}

std::string_view readName(std::string_view s, std::size_t& p) {
  const std::size_t start = p;
  while (p < s.size() && isNameChar(s[p])) ++p;
  return s.substr(start, p - start);
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A character reference body ("#65", "#x41") to its code point; 0 when it is not one
// we decode (malformed, not an XML character, or a line break).
std::uint32_t characterReference(std::string_view body) {
  if (body.size() < 2 || body[0] != '#') return 0;
  const bool hex = body[1] == 'x';
  std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  std::uint32_t cp = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return 0;
    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    if (cp > 0x10FFFF) return 0;
  }
  const bool xmlChar = cp == 0x9 || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
                       (cp >= 0x10000 && cp <= 0x10FFFF);
  return xmlChar ? cp : 0;
}

// Decodes the reference starting at text[i] == '&' into `out`; returns the index after it.
std::size_t decodeOne(std::string_view text, std::size_t i, std::string& out) {
  constexpr std::size_t kLongestReference = 10;  // "#x10FFFF;" plus slack
  const std::size_t semi = text.find(';', i + 1);
  if (semi != std::string_view::npos && semi - i - 1 <= kLongestReference) {
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kEntities) {
      if (name == entity) {
        out += c;
        return semi + 1;
      }
    }
    if (const std::uint32_t cp = characterReference(name); cp != 0) {
      appendUtf8(out, cp);
      return semi + 1;
    }
  }
  out += '&';
  return i + 1;
}

enum class TagEnd { open, empty, error };

// Reads the attributes of a start tag from just after its name through ">" or "/>".
// `attributes` receives (name, decoded value) pairs; a repeated name is an error.
TagEnd readAttributes(std::string_view s, std::size_t& p, std::vector<std::pair<std::string_view, std::string>>& attributes,
                      bool allowLessThanInValues, std::string& error) {
  for (;;) {
    const std::size_t before = p;
    skipSpace(s, p);
    const bool hadSpace = p > before;
    if (p >= s.size()) {
      error = "unterminated start tag";
      return TagEnd::error;
    }
    if (s[p] == '>') {
      ++p;
      return TagEnd::open;
    }
    if (s[p] == '/') {
      if (p + 1 < s.size() && s[p + 1] == '>') {
        p += 2;
        return TagEnd::empty;
      }
      error = "expected '>' after '/'";
      return TagEnd::error;
    }
    if (!hadSpace || !isNameStart(s[p])) {
      error = "unexpected character in start tag";
      return TagEnd::error;
    }
    const std::string_view name = readName(s, p);
    skipSpace(s, p);
    if (p >= s.size() || s[p] != '=') {
      error = "expected '=' after attribute name";
      return TagEnd::error;
    }
    ++p;
    skipSpace(s, p);
    if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) {
      error = "expected a quoted attribute value";
      return TagEnd::error;
    }
    const char quote = s[p];
    const std::size_t end = s.find(quote, p + 1);
    if (end == std::string_view::npos) {
      error = "unterminated attribute value";
      return TagEnd::error;
    }
    const std::string_view raw = s.substr(p + 1, end - p - 1);
    p = end + 1;
    if (!allowLessThanInValues && raw.find('<') != std::string_view::npos) {
      error = "'<' in attribute value";
      return TagEnd::error;
    }
    const bool repeated = std::any_of(attributes.begin(), attributes.end(),
                                      [&](const auto& attribute) { return attribute.first == name; });
    if (repeated) {
      error = "repeated attribute";
      return TagEnd::error;
    }
    attributes.emplace_back(name, FontElement::decodeReferences(raw));
  }
}

// Element content as XML reads it: text and CDATA of every descendant joined, comments
// and processing instructions dropped. False when the content is not well-formed.
bool readWellFormedContent(std::string_view content, std::string& out) {
  std::vector<std::string_view> open;
  std::vector<std::pair<std::string_view, std::string>> ignored;
  std::string error;
  std::size_t i = 0;
  while (i < content.size()) {
    const char c = content[i];
    if (c == '&') {
      i = decodeOne(content, i, out);
      continue;
    }
    if (c != '<') {
      // A plain loop: find_first_of looks each character up in the set with its own call.
      std::size_t end = i;
      while (end < content.size() && content[end] != '<' && content[end] != '&') ++end;
      out.append(content.substr(i, end - i));
      i = end;
      continue;
    }
    const std::string_view rest = content.substr(i);
    if (rest.starts_with("<!--")) {
      const std::size_t end = content.find("-->", i + 4);
      if (end == std::string_view::npos) return false;
      i = end + 3;
    } else if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = content.find("]]>", i + 9);
      if (end == std::string_view::npos) return false;
      out.append(content.substr(i + 9, end - i - 9));
      i = end + 3;
    } else if (rest.starts_with("<?")) {
      const std::size_t end = content.find("?>", i + 2);
      if (end == std::string_view::npos || i + 2 >= content.size() || !isNameStart(content[i + 2])) return false;
      i = end + 2;
    } else if (rest.starts_with("</")) {
      std::size_t p = i + 2;
      if (p >= content.size() || !isNameStart(content[p])) return false;
      const std::string_view name = readName(content, p);
      skipSpace(content, p);
      if (p >= content.size() || content[p] != '>' || open.empty() || open.back() != name) return false;
      open.pop_back();
      i = p + 1;
    } else if (rest.size() > 1 && isNameStart(rest[1])) {
      std::size_t p = i + 1;
      const std::string_view name = readName(content, p);
      ignored.clear();
      const TagEnd end = readAttributes(content, p, ignored, false, error);
      if (end == TagEnd::error) return false;
      if (end == TagEnd::open) open.push_back(name);
      i = p;
    } else {
      return false;  // a "<" that starts no markup
    }
  }
  return open.empty();
}

}  // namespace

std::string FontElement::repairLine(std::string_view line) {
  // Further start tags from index 5 on, each through the first ">" after it. A removal
  // can join a new "<font" that begins up to four characters before the cut, removed in
  // turn. One pass: the kept text grows at its end, where each further tag (also one a cut
  // joins) shows complete first; erasing in place moved the rest of a long day's text
  // once per tag.
  constexpr std::size_t kFirstFurther = kStartTag.size();
  std::string out;
  out.reserve(line.size() + kEndTag.size());
  for (std::size_t i = 0; i < line.size();) {
    out += line[i++];
    if (out.size() < kFirstFurther + kStartTag.size() || out.back() != kStartTag.back() ||
        !std::string_view(out).ends_with(kStartTag)) {
      continue;
    }
    const std::size_t gt = line.find('>', i);
    if (gt == std::string_view::npos) {
      out.append(line.substr(i));
      break;
    }
    out.resize(out.size() - kStartTag.size());
    i = gt + 1;
  }
  StringUtil::removeEvery(out, kEndTag);
  out.append(kEndTag);
  return out;
}

FontElement::Result FontElement::read(std::string_view repaired) {
  Result result;
  if (!repaired.starts_with(kStartTag) || !repaired.ends_with(kEndTag)) {
    result.status = Status::notFont;
    return result;
  }
  std::size_t p = kStartTag.size();
  if (p < repaired.size() && isNameChar(repaired[p])) {
    result.status = Status::notFont;  // "<fonts ...>" and the like
    return result;
  }
  std::vector<std::pair<std::string_view, std::string>> attributes;
  const TagEnd end = readAttributes(repaired, p, attributes, true, result.error);
  const std::size_t contentEnd = repaired.size() - kEndTag.size();
  if (end == TagEnd::empty) result.error = "end tag without a start tag";
  if (end != TagEnd::open || p > contentEnd) {
    if (result.error.empty()) result.error = "start tag runs into the end tag";
    result.status = Status::malformed;
    return result;
  }
  for (auto& [name, value] : attributes) {
    if (name == "color") result.color = std::move(value);
    if (name == "cookie") result.cookie = std::move(value);
  }
  const std::string_view content = repaired.substr(p, contentEnd - p);
  if (!readWellFormedContent(content, result.innerText)) {
    // Not well-formed: the stored text was typed as it stands, so read it literally.
    result.innerText = decodeReferences(content);
  }
  result.status = Status::ok;
  return result;
}

std::string FontElement::write(std::string_view color, std::string_view cookie, std::string_view plain) {
  std::string escaped;
  escaped.reserve(plain.size() + 48);
  escaped.append("<font");
  auto appendEscaped = [&escaped](std::string_view text, bool attribute) {
    for (const char c : text) {
      switch (c) {
        case '&': escaped.append("&amp;"); break;
        case '<': escaped.append("&lt;"); break;
        case '>': escaped.append(attribute ? ">" : "&gt;"); break;
        case '"': escaped.append(attribute ? "&quot;" : "\""); break;
        default: escaped += c;
      }
    }
  };
  if (!color.empty()) {
    escaped.append(" color=\"");
    appendEscaped(color, true);
    escaped += '"';
  }
  if (!cookie.empty()) {
    escaped.append(" cookie=\"");
    appendEscaped(cookie, true);
    escaped += '"';
  }
  escaped += '>';
  appendEscaped(plain, false);
  escaped.append(kEndTag);

  std::string stored = translateXml(escaped);
  const Result back = read(repairLine(stored));
  if (back.status == Status::ok && back.innerText == plain && back.color == color && back.cookie == cookie) {
    return stored;
  }
  return escaped;
}

std::string FontElement::decodeReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    i = decodeOne(text, amp, out);
  }
  return out;
}

namespace {

// "&amp;", "&lt;", "&gt;", "&quot;" and "&nbsp;" replaced in one pass, so that a reference
// a decoded "&" forms is not decoded again. `nbsp` tells whether "&nbsp;" occurred.
std::string decodeStoredEntities(std::string_view text, bool& nbsp) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
  std::string out;
  out.reserve(text.size());
  nbsp = false;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i).starts_with(entity)) {
          out += c;
          nbsp = nbsp || c == ' ';
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace

std::string FontElement::translateXml(std::string_view text) {
  if (!text.starts_with(kStartTag)) return std::string(text);
  bool nbsp = false;
  std::string out = decodeStoredEntities(text, nbsp);
  // A line written escaped because its text would read differently unescaped (a typed
  // "<b>x</b>" or "&lt;") keeps its escapes: the unescaped form must read as the same
  // colour, cookie and text (a stored "&nbsp;" counting as the blank it stands for), and
  // must itself hold nothing a later pass would decode, so that the pass changes a
  // stored text once at most.
  const Result before = read(repairLine(text));
  if (before.status != Status::ok) return out;
  bool again = false;
  if (decodeStoredEntities(out, again) != out) return std::string(text);
  const Result after = read(repairLine(out));
  std::string meant = before.innerText;
  if (nbsp) StringUtil::replaceAll(meant, "&nbsp;", " ");
  if (after.status == Status::ok && after.innerText == meant && after.color == before.color &&
      after.cookie == before.cookie) {
    return out;
  }
  return std::string(text);
}

}  // namespace moravin
