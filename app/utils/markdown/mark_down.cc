#include "utils/markdown/mark_down.h"

#include <cctype>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "utils/markdown/font_element.h"
#include "utils/string_util.h"

namespace moravin {
namespace {

constexpr std::string_view kFontStart = "<font";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
  for (const char c : s) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// "dddd-dd-dd" at the start of `value`.
bool beginsWithDate(std::string_view value) {
  return value.size() >= 10 && allDigits(value.substr(0, 4)) && value[4] == '-' && allDigits(value.substr(5, 2)) &&
         value[7] == '-' && allDigits(value.substr(8, 2));
}

std::optional<std::string> nonEmpty(std::string_view value) {
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

bool isEmpty(const std::optional<std::string>& value) { return !value || value->empty(); }

// A decimal integer with optional sign and surrounding blanks; none when it is not one
// or does not fit 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !allDigits(text)) return std::nullopt;
  // Accumulate toward the negative side, which holds one more value.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (const char c : text) {
    const int digit = c - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

// Calls fn(line, isLast) for each line; a line ends at every "\n" and at every "\r".
template <class Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      fn(text.substr(start), true);
      return;
    }
    fn(text.substr(start, end - start), false);
    start = end + 1;
  }
}

// White space as the Unicode White_Space set plus the byte-order mark, in UTF-8.
bool isSpaceCodeUnits(std::string_view c) {
  if (c.size() == 1) {
    const auto u = static_cast<unsigned char>(c[0]);
    return u == ' ' || (u >= 0x09 && u <= 0x0D);
  }
  static constexpr std::string_view kWide[] = {
      "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
      "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF"};
  for (const std::string_view w : kWide) {
    if (c == w) return true;
  }
  return false;
}

// Byte length of a white-space character that ends, or begins, `s`; 0 when none does.
std::size_t trailingSpace(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (isSpaceCodeUnits(s.substr(s.size() - n))) return n;
  }
  return 0;
}

std::size_t leadingSpace(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (isSpaceCodeUnits(s.substr(0, n))) return n;
  }
  return 0;
}

std::string trimRight(std::string text) {
  while (const std::size_t n = trailingSpace(text)) text.resize(text.size() - n);
  return text;
}

std::string_view trim(std::string_view text) {
  while (const std::size_t n = leadingSpace(text)) text.remove_prefix(n);
  while (const std::size_t n = trailingSpace(text)) text.remove_suffix(n);
  return text;
}

std::uint32_t halfOpacity(std::uint32_t argb) {
  const auto alpha = static_cast<std::uint32_t>(std::lround((argb >> 24) * 0.5));
  return (alpha << 24) | (argb & 0xFFFFFFu);
}

// A string-keyed map that remembers the order in which keys were first inserted.
template <class V>
class OrderedMap {
 public:
  // Inserts at the end, or replaces the value and keeps the first position.
  void put(std::string key, V value) {
    auto [it, inserted] = index_.try_emplace(std::move(key), entries_.size());
    if (inserted) {
      entries_.push_back({it->first, std::move(value), true});
    } else {
      entries_[it->second].value = std::move(value);
    }
  }
  V* find(std::string_view key) {
    auto it = index_.find(std::string(key));
    return it == index_.end() ? nullptr : &entries_[it->second].value;
  }
  void erase(std::string_view key) {
    auto it = index_.find(std::string(key));
    if (it == index_.end()) return;
    entries_[it->second].live = false;
    index_.erase(it);
  }
  [[nodiscard]] bool empty() const { return index_.empty(); }
  template <class Fn>
  void forEachLive(Fn&& fn) {
    for (auto& entry : entries_) {
      if (entry.live) fn(entry.value);
    }
  }

 private:
  struct Entry {
    std::string key;
    V value;
    bool live;
  };
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Entry> entries_;
};

}  // namespace

// ---------------------------------------------------------------- one line

void MarkDown::resetFields() {
  completed = false;
  color.reset();
  cookie = 0;
  delay.reset();
  id.reset();
  iid.reset();
  aid.reset();
  tsp = 0;
}

void MarkDown::parse(std::string_view line, bool appendDelay) {
  text.assign(line);
  completed = false;
  if (!line.empty() && line.starts_with(kFontStart)) {
    const FontElement::Result font = FontElement::read(FontElement::repairLine(line));
    if (font.status == FontElement::Status::malformed) {
      env_->debugLog("MarkDown parse failed: " + font.error);
    } else if (font.status == FontElement::Status::ok) {
      if (!font.color.empty()) color = env_->string2Color(font.color);
      bool cookieRead = true;
      if (!font.cookie.empty()) {
        if (const auto value = parseInteger(font.cookie)) {
          cookie = *value;
        } else {
          cookieRead = false;
          env_->debugLog("MarkDown parse failed: cookie is not an integer: " + font.cookie);
        }
      }
      if (cookieRead) text = font.innerText;
    }
  }
  parseCommandsInPlace();
  removeStrayMarkup(text);
  // A lone "]" is what the command scan reads as no text ("[+]]"); when the clean-up
  // leaves just that, it is no text either, as its written line would read.
  if (text == "]") text.clear();
  // The suffix goes on the cleaned text, so stray markup between the text and the end
  // cannot hide it or make it appear twice.
  if (appendDelay) _appendDelayDate();
  if (text.empty()) resetFields();
}

namespace {

enum class Rest { whole, from, none };
struct ScanResult {
  Rest rest = Rest::none;
  std::size_t from = 0;  // where the text begins, for Rest::from
};

// Scans the leading "[...]" commands of `line`, calling onCommand with the inside of
// every command that _isCommandValid accepts, in order. `open` is the position of the
// last "[" of a command not yet closed.
template <class OnCommand>
ScanResult scanCommands(std::string_view line, OnCommand&& onCommand) {
  std::optional<std::size_t> open;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '[') {
      open = i;  // a "[" inside an open command starts it afresh
      continue;
    }
    if (c == ']' && open) {
      const std::string_view command = line.substr(*open + 1, i - *open - 1);
      if (command.empty()) continue;  // "[]" leaves the bracket open
      if (!MarkDown::_isCommandValid(command)) return {Rest::whole};  // the line stays as it is
      onCommand(command);
      open.reset();
      continue;
    }
    if (!open) {
      // Text begins here. A lone "]" closing the line (as in "[+]]") leaves no text.
      if (i + 1 == line.size() && c == ']') return {Rest::none};
      return {Rest::from, i};
    }
  }
  return {open ? Rest::whole : Rest::none};  // an unclosed bracket keeps the line
}

}  // namespace

void MarkDown::applyCommand(std::string_view command) {
  if (command == "+") {
    completed = true;
    return;
  }
  const std::size_t colon = command.find(':');
  if (colon == std::string_view::npos || command.find(':', colon + 1) != std::string_view::npos) {
    if (command.starts_with("iid:")) iid = nonEmpty(command.substr(4));
    return;
  }
  const std::string_view name = command.substr(0, colon);
  const std::string_view value = command.substr(colon + 1);
  if (name == "delay") {
    if (beginsWithDate(value)) delay = std::string(value.substr(0, 10));
  } else if (name == "id") {
    constexpr std::size_t kIdDigits = 13;
    if (value.size() >= kIdDigits && allDigits(value.substr(0, kIdDigits))) id = std::string(value.substr(0, kIdDigits));
  } else if (name == "tsp") {
    if (!value.empty() && allDigits(value)) tsp = parseInteger(value).value_or(0);
  } else if (name == "aid") {
    aid = nonEmpty(value);
  } else if (name == "iid") {
    iid = nonEmpty(value);
  }
}

void MarkDown::parseCommandsInPlace() {
  // Applying a command changes other fields only, so the scan may view `text`.
  const ScanResult scan = scanCommands(text, [this](std::string_view command) { applyCommand(command); });
  switch (scan.rest) {
    case Rest::none:
      text.clear();
      break;
    case Rest::from:
      text.erase(0, scan.from);
      break;
    case Rest::whole: {
      // The line stays, less the commands read from it, taken out where they stood (the
      // clean-up would remove them too, but a pattern in a command's value, such as
      // "<font" in an identifier, could then reach past the command into the text).
      std::vector<std::pair<std::size_t, std::size_t>> spans;
      scanCommands(text, [&](std::string_view command) {
        spans.emplace_back(static_cast<std::size_t>(command.data() - text.data()) - 1, command.size() + 2);
      });
      for (auto it = spans.rbegin(); it != spans.rend(); ++it) text.erase(it->first, it->second);
      break;
    }
  }
}

void MarkDown::_parseCommand(std::string_view line, bool appendDelay) {
  std::string copy(line);  // `line` may view `text`
  text = std::move(copy);
  parseCommandsInPlace();
  if (appendDelay) _appendDelayDate();  // once, for the last delay read
}

bool MarkDown::_isCommandValid(std::string_view command) {
  return command == "+" || command.starts_with("delay:") || command.starts_with("id:") ||
         command.starts_with("tsp:") || command.starts_with("aid:") || command.starts_with("iid:");
}

void MarkDown::_fixErrorFormat(std::string_view line) {
  std::string copy(line);  // `line` may view `text`
  text = std::move(copy);
  removeStrayMarkup(text);
}

namespace {

// What the clean-up removes starts with one of these; a text holding none of them (most
// texts, also those with other brackets) is left as it is without a pass.
constexpr std::string_view kStrayStarts[] = {kFontStart, "</font>", "[+]", "[delay:", "[id:", "[tsp:", "[aid:", "[iid:"};

bool holdsStrayStart(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '<' && line[i] != '[') continue;
    const std::string_view rest = line.substr(i);
    for (const std::string_view start : kStrayStarts) {
      if (rest.starts_with(start)) return true;
    }
  }
  return false;
}

// A start tag of the font element: "<font" followed by what ends an element's name (">",
// "/", white space, ...), so "<fontconfig>" or "<fonts>" is a typed word, not the tag.
bool startsFontTag(std::string_view rest) {
  if (!rest.starts_with(kFontStart) || rest.size() == kFontStart.size()) return false;
  const auto next = static_cast<unsigned char>(rest[kFontStart.size()]);
  const bool nameChar = std::isalnum(next) || next == '_' || next == '-' || next == '.' || next == ':' || next >= 0x80;
  return !nameChar;
}

// Removes every font start tag (through the first ">" after it); a tag without ">" after
// it ends the step.
void removeFontTags(std::string& text) {
  for (std::size_t pos = text.find(kFontStart); pos != std::string::npos; pos = text.find(kFontStart, pos)) {
    if (!startsFontTag(std::string_view(text).substr(pos))) {
      ++pos;
      continue;
    }
    const std::size_t end = text.find('>', pos);
    if (end == std::string::npos) return;
    text.erase(pos, end - pos + 1);
    pos = pos >= kFontStart.size() ? pos - (kFontStart.size() - 1) : 0;  // a removal may join a new one
  }
}

// Removes every command ("[" + what MarkDown::_isCommandValid takes + "]") wherever it
// stands, the same commands that the scan of a line's start reads; other bracketed text,
// such as "[idea]" or "[tsp]", is the user's.
void removeCommands(std::string& text) {
  std::size_t pos = text.find('[');
  while (pos != std::string::npos) {
    const std::size_t close = text.find(']', pos + 1);
    if (close == std::string::npos) return;
    const std::string_view inside = std::string_view(text).substr(pos + 1, close - pos - 1);
    if (inside.find('[') == std::string_view::npos && MarkDown::_isCommandValid(inside)) {
      text.erase(pos, close - pos + 1);
      // A removal may bring a "[" before it next to a "]" after it: look again from the
      // previous "[".
      const std::size_t before = pos == 0 ? std::string::npos : text.rfind('[', pos - 1);
      pos = before == std::string::npos ? text.find('[', pos) : before;
    } else {
      pos = text.find('[', pos + 1);
    }
  }
}

}  // namespace

void MarkDown::removeStrayMarkup(std::string& line) {
  // Only the markup's own tokens are taken out: a font tag, "</font>" and the commands,
  // each written whole ("[+]", "[tsp:" ... "]"). A bracketed word is the user's text and
  // stays, also when it begins like a command ("[idea]", "[tsp]").
  // The steps run in order and then again while a pass removed something: a removal can
  // join the pieces of markup that an earlier step looked for ("<fo</font>nt>"), and such
  // markup left in the text would be read as markup once the line is written back. Each
  // repeated pass makes the text shorter, so the passes end.
  std::size_t before = line.size() + 1;
  while (line.size() < before && holdsStrayStart(line)) {
    before = line.size();
    removeFontTags(line);
    StringUtil::removeEvery(line, "</font>");
    removeCommands(line);
  }
}

std::string MarkDown::quoteOutsideText(std::string_view text) {
  // U+2060 WORD JOINER: invisible, and unlike U+200B not removed by the line editors, so
  // the text stays as it shows when it is edited later.
  constexpr std::string_view kJoiner = "\u2060";
  std::string out;
  out.reserve(text.size());
  // A lone "]" at the start of a text reads as the end of the commands before it.
  if (text.starts_with(']')) out.append(kJoiner);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out += c;
    const std::string_view rest = text.substr(i);
    if (c == '<' && (rest.starts_with(kFontStart) || rest.starts_with("</font>"))) {
      out.append(kJoiner);
    } else if (c == '[') {
      const std::size_t close = rest.find(']');
      const std::string_view inside = close == std::string_view::npos ? rest.substr(1) : rest.substr(1, close - 1);
      // Whatever the command scan or the clean-up would read as a command is broken up.
      if (close != std::string_view::npos && _isCommandValid(inside)) {
        out.append(kJoiner);
      }
    }
  }
  return out;
}

std::string MarkDown::getAppendDate() const {
  if (isEmpty(delay) || !beginsWithDate(*delay)) return "";
  const std::string_view d = *delay;
  const int year = std::stoi(std::string(d.substr(0, 4)));
  const int month = std::stoi(std::string(d.substr(5, 2)));
  const int day = std::stoi(std::string(d.substr(8, 2)));
  // Calendar days in UTC: no daylight-saving change can shift the date.
  const DateTime shown = DateTime::utc(year, month, day - 7);
  return fmt::format("{}-{}", shown.month(), shown.day());
}

std::string MarkDown::delaySuffix() const {
  const std::string date = getAppendDate();
  return date.empty() ? std::string() : "(" + date + ")";
}

void MarkDown::_appendDelayDate() {
  if (text.empty() || isEmpty(delay)) return;
  const std::string suffix = delaySuffix();
  if (suffix.empty()) return;
  if (text.size() > suffix.size() && text.ends_with(suffix)) return;
  text += suffix;
}

std::string MarkDown::_makeId(LineIdScope* ids) const {
  const DateTime now = env_->clock->now();
  if (ids != nullptr) return ids->draw(now, env_->randomDigits);
  return LineIdScope::format(now, ((env_->randomDigits() % 1000) + 1000) % 1000);
}

std::int64_t MarkDown::makeTimestamp(const MarkDownEnv& env) { return env.clock->now().millisecondsSinceEpoch() / 1000; }

std::string MarkDown::_makeCommandText(bool genId, bool isCopy, LineIdScope* ids) {
  std::string out;
  out.reserve(64 + text.size());  // make() appends the text to it
  if (!isEmpty(delay)) {
    const std::string suffix = delaySuffix();
    if (!suffix.empty() && text.size() > suffix.size() && text.ends_with(suffix)) {
      // Cut only what reading will add back: a text that would still end with the suffix
      // after the cut is read without appending it (and a lone "]" reads as no text), so
      // such a text is stored whole.
      const std::string_view rest = std::string_view(text).substr(0, text.size() - suffix.size());
      const bool readsBackWhole = (rest.size() > suffix.size() && rest.ends_with(suffix)) || rest == "]";
      if (!readsBackWhole) text.resize(rest.size());
    }
    out.append("[delay:").append(*delay).append("]");
  }
  if (completed) out.append("[+]");
  if (isCopy) return out;
  if (genId && env_->autoIdEnabled()) {
    if (isEmpty(id)) id = _makeId(ids);
    if (tsp == 0) tsp = makeTimestamp(*env_);
    out.append("[id:").append(*id).append("][tsp:").append(std::to_string(tsp)).append("]");
  } else {
    if (!isEmpty(id)) out.append("[id:").append(*id).append("]");
    if (tsp > 0) out.append("[tsp:").append(std::to_string(tsp)).append("]");
  }
  if (!isEmpty(iid)) out.append("[iid:").append(*iid).append("]");
  if (!isEmpty(aid)) out.append("[aid:").append(*aid).append("]");
  return out;
}

std::string MarkDown::make(const MakeOptions& options) {
  if (text.empty()) return "";
  std::string line = _makeCommandText(options.genId, options.isCopy, options.ids);
  line.append(text);
  if (!color && cookie == 0) return line;
  const std::string colorAttribute = color ? "#" + env_->color2String(*color) : std::string();
  const std::string cookieAttribute = cookie != 0 ? std::to_string(cookie) : std::string();
  return FontElement::write(colorAttribute, cookieAttribute, line);
}

std::string MarkDown::getFontStart() {
  if (text.empty()) return "";
  // Without a colour or cookie the start is the commands, unless the text itself begins
  // like a start tag. With them, it is the start tag FontElement::write puts before the
  // text, whenever the attributes hold nothing that writing escapes or that would end the
  // tag early; then no writing and reading back of the whole line is needed.
  std::string commands = _makeCommandText(false);
  if (!color && cookie == 0) {
    if (!commands.empty() || !text.starts_with(kFontStart)) return commands;
  } else {
    const std::string colorAttribute = color ? "#" + env_->color2String(*color) : std::string();
    const std::string cookieAttribute = cookie != 0 ? std::to_string(cookie) : std::string();
    constexpr std::string_view kSpecial = "&<>\"";
    if (colorAttribute.find_first_of(kSpecial) == std::string::npos &&
        cookieAttribute.find_first_of(kSpecial) == std::string::npos) {
      std::string start;
      start.reserve(kFontStart.size() + colorAttribute.size() + cookieAttribute.size() + commands.size() + 20);
      start.append(kFontStart);
      if (!colorAttribute.empty()) start.append(" color=\"").append(colorAttribute).append(1, '"');
      if (!cookieAttribute.empty()) start.append(" cookie=\"").append(cookieAttribute).append(1, '"');
      return start.append(1, '>').append(commands);
    }
  }
  const std::string written = make({.genId = false});
  if (written.starts_with(kFontStart)) {
    const std::size_t gt = written.find('>');
    if (gt != std::string::npos) return written.substr(0, gt + 1) + _makeCommandText(false);
  }
  if (written.starts_with("[")) return _makeCommandText(false);
  return "";
}

std::string MarkDown::translateXml(std::string_view text) { return FontElement::translateXml(text); }

bool operator==(const MarkDown& a, const MarkDown& b) {
  return a.text == b.text && a.completed == b.completed && a.color == b.color && a.cookie == b.cookie &&
         a.delay == b.delay && a.id == b.id && a.tsp == b.tsp && a.iid == b.iid && a.aid == b.aid;
}

// ---------------------------------------------------------------- whole texts

std::string MarkDown::parseMultiLine(std::string_view text, const MarkDownEnv& env) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  forEachLine(text, [&](std::string_view line, bool isLast) {
    MarkDown model(env);
    model.parse(line);
    out.append(model.make({.genId = false}));
    if (!isLast) out += '\n';
  });
  return out;
}

std::string MarkDown::sortCompleteText(std::string_view text, const MarkDownEnv& env) {
  std::vector<std::string_view> lines;
  forEachLine(text, [&](std::string_view line, bool) { lines.push_back(line); });
  std::string out;
  out.reserve(text.size() + 1);
  for (const std::size_t i : completeSortOrder(text, env)) {
    out.append(lines[i]);
    out += '\n';
  }
  return trimRight(std::move(out));
}

std::vector<std::size_t> MarkDown::completeSortOrder(std::string_view text, const MarkDownEnv& env) {
  std::vector<std::size_t> open;
  std::vector<std::size_t> done;
  std::size_t index = 0;
  forEachLine(text, [&](std::string_view line, bool) {
    MarkDown model(env);
    model.parse(line);
    (model.completed ? done : open).push_back(index++);
  });
  open.insert(open.end(), done.begin(), done.end());
  return open;
}

std::string MarkDown::mergeMultiLine(std::string_view first, std::string_view second, const MarkDownEnv& env) {
  if (first.empty()) return std::string(second);
  if (second.empty()) return std::string(first);
  if (auto byId = _mergeMultiLineById(first, second, env)) return std::move(*byId);

  // By key: the parsed text (with its delay suffix) stands for the line.
  auto keyOf = [&env](std::string_view line) {
    MarkDown model(env);
    model.parse(line);
    return std::move(model.text);
  };
  OrderedMap<std::string> firstLines;
  forEachLine(first, [&](std::string_view line, bool) { firstLines.put(keyOf(line), std::string(line)); });

  std::string result;
  std::unordered_set<std::string> taken;
  forEachLine(second, [&](std::string_view line, bool isLast) {
    std::string key = keyOf(line);
    if (taken.count(key) != 0) return;  // a repeat: nothing, not even the line break
    std::string_view output = line;
    std::string kept;
    if (const std::string* stored = firstLines.find(key)) {
      if (!stored->empty()) {
        MarkDown model(env);
        model.parse(*stored);
        if (model.completed) {
          kept = *stored;  // a tick made on the first side survives
          output = kept;
        }
        taken.insert(key);
      }
      firstLines.erase(key);
    }
    result.append(output);
    if (!isLast) result += '\n';
  });
  if (!firstLines.empty()) {
    if (!result.empty()) result += '\n';
    firstLines.forEachLive([&result](const std::string& line) {
      result.append(line);
      result += '\n';
    });
  }
  return trimRight(std::move(result));
}

std::optional<std::string> MarkDown::_mergeMultiLineById(std::string_view first, std::string_view second,
                                                          const MarkDownEnv& env) {
  OrderedMap<MarkDown> firstModels;
  bool missingId = false;
  forEachLine(first, [&](std::string_view line, bool) {
    if (missingId) return;
    MarkDown model(env);
    model.parse(line);
    if (isEmpty(model.id)) {
      missingId = true;
      return;
    }
    std::string key = *model.id;
    firstModels.put(std::move(key), std::move(model));
  });
  if (missingId) return std::nullopt;

  // Every id present in either text is reserved before any new one is drawn, so a line
  // that gets its id now cannot take one that a later line already holds.
  LineIdScope ids;
  std::vector<MarkDown> secondModels;
  forEachLine(second, [&](std::string_view line, bool) {
    MarkDown model(env);
    model.parse(line);
    if (!isEmpty(model.id)) ids.add(*model.id);
    secondModels.push_back(std::move(model));
  });
  firstModels.forEachLive([&ids](const MarkDown& model) { ids.add(*model.id); });

  // A line that had no id yet when each device saved it got a different id on each (an
  // older text, or a client that does not stamp lines): the lines of either text that
  // the other's ids do not name are paired by their text, so such a line, left as it
  // was on both sides, comes out once rather than twice.
  std::unordered_set<std::string> secondIds;
  for (const MarkDown& model : secondModels) {
    if (!isEmpty(model.id)) secondIds.insert(*model.id);
  }
  std::unordered_map<std::string, std::deque<std::string>> unpairedByText;  // text -> ids of first, in order
  firstModels.forEachLive([&](const MarkDown& model) {
    if (secondIds.count(*model.id) == 0) unpairedByText[model.text].push_back(*model.id);
  });
  const auto pairByText = [&](const std::string& text) -> std::optional<std::string> {
    const auto it = unpairedByText.find(text);
    if (it == unpairedByText.end()) return std::nullopt;
    while (!it->second.empty()) {
      std::string id = std::move(it->second.front());
      it->second.pop_front();
      if (firstModels.find(id) != nullptr) return id;
    }
    return std::nullopt;
  };

  // Who each line of second pairs with, decided before anything is written: by id, else
  // by text.
  std::vector<std::optional<std::string>> pairedWith(secondModels.size());
  std::unordered_set<std::string> firstTaken;
  std::unordered_set<std::int64_t> firstStamps;   // times of the first's lines paired by text
  std::unordered_set<std::int64_t> secondStamps;  // the same in second
  for (std::size_t i = 0; i < secondModels.size(); ++i) {
    const MarkDown& model = secondModels[i];
    // An id met twice in second pairs once; the repeat goes on as a line of its own.
    if (!isEmpty(model.id) && firstModels.find(*model.id) != nullptr && firstTaken.count(*model.id) == 0) {
      pairedWith[i] = *model.id;
    } else if ((pairedWith[i] = pairByText(model.text))) {
      if (model.tsp > 0) {
        firstStamps.insert(firstModels.find(*pairedWith[i])->tsp);
        secondStamps.insert(model.tsp);
      }
    }
    if (pairedWith[i]) firstTaken.insert(*pairedWith[i]);
  }
  // An old line edited on one device before either side had stamped it: all else paired,
  // one line of each side is left, and the texts were stamped apart (lines paired by
  // text). Such lines got their ids and times together when the text was first opened;
  // when one side's leftover still carries that shared time and the other's a time of its
  // own, the first was left as it was and the second is the edit of it, which takes its
  // place. A line typed anew carries a time of its own, so two new lines are never taken
  // for one.
  enum class Winner { byTime, first, second };
  std::optional<std::size_t> editedIndex;
  Winner editedWinner = Winner::byTime;  // of the line at editedIndex
  if (!firstStamps.empty()) {
    std::vector<std::size_t> secondLeft;
    for (std::size_t i = 0; i < secondModels.size(); ++i) {
      if (!pairedWith[i]) secondLeft.push_back(i);
    }
    std::vector<const MarkDown*> firstLeft;
    firstModels.forEachLive([&](const MarkDown& model) {
      if (firstTaken.count(*model.id) == 0) firstLeft.push_back(&model);
    });
    if (secondLeft.size() == 1 && firstLeft.size() == 1 && !isEmpty(secondModels[secondLeft.front()].id) &&
        secondModels[secondLeft.front()].tsp > 0) {
      const bool firstUntouched = firstStamps.count(firstLeft.front()->tsp) != 0;
      const bool secondUntouched = secondStamps.count(secondModels[secondLeft.front()].tsp) != 0;
      // Both with the shared time: the edit kept the old time (as older versions stored
      // it), and which side holds it cannot be told; both lines stay.
      if (firstUntouched != secondUntouched) {
        editedIndex = secondLeft.front();
        pairedWith[secondLeft.front()] = *firstLeft.front()->id;
        editedWinner = firstUntouched ? Winner::second : Winner::first;
      }
    }
  }

  std::string result;
  for (std::size_t i = 0; i < secondModels.size(); ++i) {
    MarkDown& model = secondModels[i];
    std::string written = model.make({.genId = true, .ids = &ids});
    if (isEmpty(model.id)) return std::nullopt;
    if (pairedWith[i]) {
      MarkDown* stored = firstModels.find(*pairedWith[i]);
      const Winner winner = editedIndex == i ? editedWinner : Winner::byTime;
      if (winner == Winner::first || (winner == Winner::byTime && stored->tsp > model.tsp)) {
        written = stored->make({.ids = &ids});
      }
      firstModels.erase(*pairedWith[i]);
    }
    result.append(written);
    result += '\n';
  }
  firstModels.forEachLive([&](MarkDown& model) {
    result.append(model.make({.ids = &ids}));
    result += '\n';
  });
  return trimRight(std::move(result));
}

namespace {

// One non-blank line of a version taking part in a three-way merge.
struct MergeLine {
  std::string raw;
  MarkDown model;
  int base = -1;  // the line of the base it pairs with; -1: new on this side
};

std::vector<MergeLine> mergeLines(std::string_view text, const MarkDownEnv& env) {
  std::vector<MergeLine> lines;
  forEachLine(text, [&](std::string_view line, bool) {
    MarkDown model(env);
    model.parse(line, false);
    if (model.text.empty()) return;  // blank lines are not kept by any writer
    lines.push_back({std::string(line), std::move(model), -1});
  });
  return lines;
}

// The same content: everything but the id and the stamp, which say who and when, not what.
bool sameContent(const MarkDown& a, const MarkDown& b) {
  return a.text == b.text && a.completed == b.completed && a.color == b.color && a.cookie == b.cookie &&
         a.delay == b.delay && a.iid == b.iid && a.aid == b.aid;
}

// Lines keyed by their content, as sameContent compares them.
struct ContentHash {
  std::size_t operator()(const MarkDown* m) const {
    std::size_t h = std::hash<std::string>{}(m->text);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(m->completed ? 1 : 0);
    mix(m->color ? std::hash<std::uint32_t>{}(*m->color) + 1 : 0);
    mix(std::hash<std::int64_t>{}(m->cookie));
    for (const auto* member : {&m->delay, &m->iid, &m->aid}) mix(*member ? std::hash<std::string>{}(**member) + 1 : 0);
    return h;
  }
};
struct ContentEqual {
  bool operator()(const MarkDown* a, const MarkDown* b) const { return sameContent(*a, *b); }
};

// Pairs each line of `side` with a line of `base`: by id first, then the rest by text
// with the base lines no id claimed (a line that got an id on each device apart, or has
// none). `base[i]` is paired at most once.
void pairWithBase(const std::vector<MergeLine>& base, std::vector<MergeLine>& side) {
  std::unordered_map<std::string, int> baseById;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (!isEmpty(base[i].model.id)) baseById.try_emplace(*base[i].model.id, static_cast<int>(i));
  }
  std::vector<bool> taken(base.size(), false);
  for (MergeLine& line : side) {
    if (isEmpty(line.model.id)) continue;
    const auto it = baseById.find(*line.model.id);
    if (it == baseById.end() || taken[static_cast<std::size_t>(it->second)]) continue;
    line.base = it->second;
    taken[static_cast<std::size_t>(it->second)] = true;
  }
  std::unordered_map<std::string, std::deque<int>> freeByText;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (!taken[i]) freeByText[base[i].model.text].push_back(static_cast<int>(i));
  }
  for (MergeLine& line : side) {
    if (line.base >= 0) continue;
    const auto it = freeByText.find(line.model.text);
    if (it == freeByText.end() || it->second.empty()) continue;
    line.base = it->second.front();
    it->second.pop_front();
  }
}

}  // namespace

std::string MarkDown::mergeThreeWay(std::string_view base, std::string_view mine, std::string_view theirs,
                                    const MarkDownEnv& env) {
  const std::vector<MergeLine> baseLines = mergeLines(base, env);
  std::vector<MergeLine> mineLines = mergeLines(mine, env);
  std::vector<MergeLine> theirLines = mergeLines(theirs, env);
  pairWithBase(baseLines, mineLines);
  pairWithBase(baseLines, theirLines);

  std::vector<int> theirsOfBase(baseLines.size(), -1);
  for (std::size_t i = 0; i < theirLines.size(); ++i) {
    if (theirLines[i].base >= 0) theirsOfBase[static_cast<std::size_t>(theirLines[i].base)] = static_cast<int>(i);
  }
  std::vector<bool> mineHasBase(baseLines.size(), false);
  for (const MergeLine& line : mineLines) {
    if (line.base >= 0) mineHasBase[static_cast<std::size_t>(line.base)] = true;
  }

  // The result, in mine's order: each slot is one of mine's lines as the merge keeps it,
  // followed by the lines it brings along. `slotOfTheirs` tells where each of theirs'
  // lines already stands, so the lines only theirs holds go after the line they follow
  // there.
  std::vector<std::vector<const MergeLine*>> slots;
  std::vector<int> slotOfTheirs(theirLines.size(), -1);
  // Mine's new lines by id and by content, so a line both sides added comes out once;
  // looked up, not searched, as both sides may have added tens of thousands.
  std::unordered_map<std::string, std::size_t> mineNewById;  // id -> index in mineNew
  std::unordered_map<const MarkDown*, std::size_t, ContentHash, ContentEqual> mineNewByContent;  // the first
  std::vector<std::pair<const MergeLine*, std::size_t>> mineNew;  // line, its slot
  for (const MergeLine& m : mineLines) {
    if (m.base < 0) {
      if (!isEmpty(m.model.id)) mineNewById.try_emplace(*m.model.id, mineNew.size());
      mineNewByContent.try_emplace(&m.model, mineNew.size());
      mineNew.emplace_back(&m, slots.size());
      slots.push_back({&m});
      continue;
    }
    const MergeLine& b = baseLines[static_cast<std::size_t>(m.base)];
    const int ti = theirsOfBase[static_cast<std::size_t>(m.base)];
    const bool mineChanged = !sameContent(m.model, b.model);
    if (ti < 0) {
      // Deleted there: gone, unless it was changed here.
      slots.push_back(mineChanged ? std::vector<const MergeLine*>{&m} : std::vector<const MergeLine*>{});
      continue;
    }
    const MergeLine& t = theirLines[static_cast<std::size_t>(ti)];
    const bool theirsChanged = !sameContent(t.model, b.model);
    slotOfTheirs[static_cast<std::size_t>(ti)] = static_cast<int>(slots.size());
    if (!mineChanged && theirsChanged) {
      slots.push_back({&t});
    } else if (mineChanged && theirsChanged && !sameContent(m.model, t.model)) {
      slots.push_back({&m, &t});  // two edits of one line: both words stay
    } else {
      slots.push_back({&m});
    }
  }

  // Theirs' lines that mine does not hold yet: new there, or changed there and deleted
  // here. Each goes after the last of theirs' lines before it that stands in the result.
  std::vector<std::vector<const MergeLine*>> after(slots.size() + 1);
  std::size_t anchor = 0;
  for (std::size_t i = 0; i < theirLines.size(); ++i) {
    const MergeLine& t = theirLines[i];
    if (slotOfTheirs[i] >= 0) {
      anchor = static_cast<std::size_t>(slotOfTheirs[i]) + 1;
      continue;
    }
    if (t.base >= 0) {
      const MergeLine& b = baseLines[static_cast<std::size_t>(t.base)];
      // Deleted here (mine holds no line of that base line): gone, unless changed there.
      if (mineHasBase[static_cast<std::size_t>(t.base)] || sameContent(t.model, b.model)) continue;
    } else {
      const std::pair<const MergeLine*, std::size_t>* same = nullptr;
      if (!isEmpty(t.model.id)) {
        const auto it = mineNewById.find(*t.model.id);
        if (it != mineNewById.end() && sameContent(mineNew[it->second].first->model, t.model)) {
          same = &mineNew[it->second];
        }
      }
      if (same == nullptr) {
        const auto it = mineNewByContent.find(&t.model);
        if (it != mineNewByContent.end()) same = &mineNew[it->second];
      }
      if (same != nullptr) {
        anchor = same->second + 1;  // added on both: once, where mine has it
        continue;
      }
    }
    after[anchor].push_back(&t);
  }

  // Written out; a line whose id an earlier line took (theirs' version of a line both
  // changed) gets a new one, so no later merge folds the two into one.
  LineIdScope ids;
  for (const std::vector<MergeLine>* lines : {&baseLines, static_cast<const std::vector<MergeLine>*>(&mineLines),
                                                static_cast<const std::vector<MergeLine>*>(&theirLines)}) {
    for (const MergeLine& line : *lines) {
      if (!isEmpty(line.model.id)) ids.add(*line.model.id);
    }
  }
  std::unordered_set<std::string> written;
  std::string result;
  const auto emit = [&](const MergeLine* line) {
    if (!isEmpty(line->model.id) && !written.insert(*line->model.id).second) {
      MarkDown copy(env);
      copy.parse(line->raw, false);
      copy.id = copy._makeId(&ids);
      written.insert(*copy.id);
      result.append(copy.make({.genId = false}));
    } else {
      result.append(line->raw);
    }
    result += '\n';
  };
  for (const MergeLine* line : after[0]) emit(line);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (const MergeLine* line : slots[i]) emit(line);
    for (const MergeLine* line : after[i + 1]) emit(line);
  }
  if (!result.empty()) result.pop_back();
  return result;
}

TextSpan MarkDown::buildSingleLine(std::string_view line, const TextSpanStyle& style, const MarkDownEnv& env) {
  if (line.empty()) return TextSpan{.text = "", .style = style};
  MarkDown model(env);
  model.parse(line);
  TextSpan span{.text = std::move(model.text), .style = style};
  if (model.completed) {
    const std::uint32_t disable = env.disableColor();
    span.style.color = model.color ? halfOpacity(*model.color) : disable;
    span.style.decoration = TextDecoration::lineThrough;
    span.style.decorationStyle = TextDecorationStyle::solid;
    span.style.decorationColor = model.color ? *model.color : disable;
  } else if (model.color) {
    span.style.color = *model.color;
  }
  return span;
}

TextSpan MarkDown::buildTextSpan(std::string_view text, const TextSpanStyle& style, const MarkDownEnv& env) {
  TextSpan root{.text = "", .style = style};
  if (text.empty()) return root;
  forEachLine(text, [&](std::string_view line, bool isLast) {
    const std::string_view trimmed = trim(line);
    TextSpan child = trimmed.empty() ? TextSpan{.text = "", .style = style} : buildSingleLine(trimmed, style, env);
    if (!isLast) child.text += '\n';
    root.children.push_back(std::move(child));
  });
  return root;
}

TextSpan MarkDown::buildOutside(std::string_view text, const TextSpanStyle& style, const MarkDownEnv& env) {
  TextSpan span{.text = "", .style = style};
  if (text.empty()) return span;
  forEachLine(text, [&](std::string_view line, bool isLast) {
    MarkDown model(env);
    model.parse(line);
    span.text.append(model.text);
    if (!isLast) span.text += '\n';
  });
  return span;
}

}  // namespace moravin
