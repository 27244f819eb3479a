#include "modules/editor/controllers/line_engine.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "utils/markdown/line_id_scope.h"

namespace moravin {

namespace {

// The characters [from, to) of `s`, clamped.
std::string_view charSlice(std::string_view s, int from, int to) {
  const std::size_t a = TextEditingController::byteOffset(s, std::max(from, 0));
  const std::size_t b = TextEditingController::byteOffset(s, std::max(to, from));
  return s.substr(a, b - a);
}

// White space at both ends in the Unicode sense (an ideographic space counts).
std::string_view trimUnicode(std::string_view s) {
  while (!s.empty()) {
    const gunichar c = g_utf8_get_char_validated(s.data(), static_cast<gssize>(s.size()));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !(g_unichar_isspace(c) || c == 0xFEFF)) {
      break;
    }
    s.remove_prefix(static_cast<std::size_t>(g_utf8_next_char(s.data()) - s.data()));
  }
  while (!s.empty()) {
    const char* end = s.data() + s.size();
    const char* prev = g_utf8_find_prev_char(s.data(), end);
    if (prev == nullptr) break;
    const gunichar c = g_utf8_get_char_validated(prev, end - prev);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !(g_unichar_isspace(c) || c == 0xFEFF)) {
      break;
    }
    s.remove_suffix(static_cast<std::size_t>(end - prev));
  }
  return s;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// Character offsets of each line's start.
std::vector<int> lineStarts(const std::vector<std::string>& lines) {
  std::vector<int> starts;
  starts.reserve(lines.size());
  int at = 0;
  for (const std::string& line : lines) {
    starts.push_back(at);
    at += TextEditingController::charCount(line) + 1;
  }
  return starts;
}

// Where caret `c` of `t` stands in `n`, the same text with one stretch of characters
// removed or replaced by a shorter one: the stretch is what lies between their common
// start and their common end.
int caretAfterRemoval(std::string_view t, std::string_view n, int c) {
  if (c < 0) return c;
  std::size_t head = 0;
  const std::size_t limit = std::min(t.size(), n.size());
  while (head < limit && t[head] == n[head]) ++head;
  // Back to a character's first byte, so the counts below are of whole characters.
  while (head > 0 && (static_cast<unsigned char>(t[head]) & 0xC0) == 0x80) --head;
  std::size_t tail = 0;
  while (tail < limit - head && t[t.size() - 1 - tail] == n[n.size() - 1 - tail]) ++tail;
  while (tail > 0 && (static_cast<unsigned char>(t[t.size() - tail]) & 0xC0) == 0x80) --tail;
  const int from = TextEditingController::charCount(t.substr(0, head));
  const int to = TextEditingController::charCount(t.substr(0, t.size() - tail));  // end of the stretch in t
  if (c <= from) return c;
  const int removed = TextEditingController::charCount(t) - TextEditingController::charCount(n);
  if (c >= to) return c - removed;
  return from;
}

bool isEmptyId(const std::optional<std::string>& id) { return !id || id->empty(); }

// `formatted`, line `typed` as formatting wrote it, with the text as typed where the two
// differ only by blanks at the text's ends; none where they differ otherwise or not at all.
std::optional<std::string> withTypedBlanks(std::string_view typed, std::string_view formatted, const MarkDownEnv& env) {
  MarkDown mine(env);
  mine.parse(typed, false);
  MarkDown written(env);
  written.parse(formatted, false);
  if (mine.text == written.text || trimUnicode(mine.text) != written.text) return std::nullopt;
  written.text = std::move(mine.text);
  return written.make({.genId = false});
}

void collectIds(const std::vector<std::string>& lines, LineIdScope& scope, const MarkDownEnv& env) {
  for (const std::string& line : lines) {
    MarkDown md(env);
    md.parse(line, false);
    if (md.id) scope.add(*md.id);
  }
}

}  // namespace

LineEngine::LineEngine(TextEditingController& text, Lifetime& lifetime, Hooks hooks, const MarkDownEnv& env)
    : text_(text), lifetime_(lifetime), hooks_(std::move(hooks)), env_(&env) {
  dealContentTextChanged();
}

std::vector<std::string> LineEngine::splitLines(std::string_view text) {
  const std::vector<std::string_view> views = splitLineViews(text);
  return {views.begin(), views.end()};
}

std::vector<std::string_view> LineEngine::splitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string_view LineEngine::trimLine(std::string_view line) { return trimUnicode(line); }

std::string LineEngine::normalise(std::string_view text, const MarkDownEnv& env) {
  // A pasted CR LF would otherwise split into a line and an empty one.
  std::string unified;
  unified.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      unified += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      unified += text[i];
    }
  }
  return MarkDown::parseMultiLine(unified, env);
}

int LineEngine::prefixLength(std::string_view line, const MarkDownEnv& env) {
  MarkDown md(env);
  md.parse(line, false);
  return TextEditingController::charCount(md.getFontStart());
}

void LineEngine::onTextChanged() {
  quoteTypedMarkup();
  std::string n = normaliseChanged(text_.text());
  if (keepIdWithContent(n)) {
    // The caret keeps its line and its place in the line's text; only markup moved.
    const std::string t = text_.text();
    const std::vector<std::string> before = splitLines(t);
    const std::vector<std::string> after = splitLines(n);
    const std::vector<int> beforeStarts = lineStarts(before);
    const std::vector<int> afterStarts = lineStarts(after);
    const int c = std::max(text_.selection().extentOffset, 0);
    std::size_t line = 0;
    for (std::size_t i = 0; i < beforeStarts.size() && beforeStarts[i] <= c; ++i) line = i;
    int cursor = TextEditingController::charCount(n);
    if (line < after.size() && before.size() == after.size()) {
      const int column = std::max(0, c - beforeStarts[line] - prefixLength(before[line], *env_));
      MarkDown md(*env_);
      md.parse(after[line], false);
      cursor = afterStarts[line] + prefixLength(after[line], *env_) +
               std::min(column, TextEditingController::charCount(md.text));
    }
    normalText_ = n;
    hasNormal_ = true;
    text_.setValue(std::move(n), TextSelection::collapsed(cursor));
    dealContentTextChanged();
    update_.emit();
    return;
  }
  const bool unchanged = n == text_.text();
  normalText_ = std::move(n);
  hasNormal_ = true;
  if (unchanged) {
    dealContentTextChanged();
    update_.emit();
  } else {
    replaceAll(normalText_);
  }
}

void LineEngine::quoteTypedMarkup() {
  const std::string t = text_.text();
  const std::vector<std::string_view> lines = splitLineViews(t);
  if (lines.size() != textLines_.size()) return;  // lines split or joined: pasted or Return
  std::vector<std::string> out;  // filled at the first line that needs quoting
  const int c = text_.selection().extentOffset;
  int caret = c;
  int at = 0;  // the start of line i in t
  bool changed = false;
  for (std::size_t i = 0; i < lines.size(); at += TextEditingController::charCount(lines[i]) + 1, ++i) {
    if (lines[i] == textLines_[i]) continue;
    MarkDown was(*env_);
    was.parse(textLines_[i], false);
    // Only text typed into a line that had text: a line written whole (pasted copied
    // lines into an empty one) is read with its markup.
    if (was.text.empty()) continue;
    const std::string prefix = was.getFontStart();
    const std::string_view line = lines[i];
    if (!line.starts_with(prefix)) continue;
    std::string_view typed = line.substr(prefix.size());
    const std::string_view was_line = textLines_[i];
    constexpr std::string_view kClose = "</font>";
    const bool closed = typed.ends_with(kClose) && was_line.ends_with(kClose);
    if (closed) typed.remove_suffix(kClose.size());
    // Letters typed at the very end land after the line's closing tag, which is the line's
    // own markup, not typed text: the typed part is what follows it, read inside the tag.
    std::string afterTag;
    if (!closed && was_line.ends_with(kClose) && line.size() > was_line.size() && line.starts_with(was_line)) {
      afterTag = std::string(typed.substr(0, typed.size() - (line.size() - was_line.size()) - kClose.size())) +
                 std::string(line.substr(was_line.size()));
      typed = afterTag;
    }
    const std::string quoted = MarkDown::quoteOutsideText(typed);
    if (quoted == typed) continue;
    if (out.empty()) out.assign(lines.begin(), lines.end());
    out[i] = prefix + quoted + (closed || !afterTag.empty() ? std::string(kClose) : std::string());
    changed = true;
    if (!afterTag.empty()) {
      // The typed letters end the line's text: the caret stays after them.
      if (c >= at + TextEditingController::charCount(line)) {
        caret += TextEditingController::charCount(quoted) - TextEditingController::charCount(typed) -
                 static_cast<int>(TextEditingController::charCount(kClose));
      }
      continue;
    }
    // The caret keeps its place among the characters: every joiner put in before it
    // (or at it) moves it on by one.
    const int textStart = at + TextEditingController::charCount(prefix);
    if (c >= textStart && c <= at + TextEditingController::charCount(line)) {
      constexpr std::string_view kJoiner = "\u2060";
      const std::size_t caretByte = TextEditingController::byteOffset(typed, c - textStart);
      std::size_t from = 0;
      for (std::size_t j = 0; j < quoted.size();) {
        const bool joinerHere = std::string_view(quoted).substr(j).starts_with(kJoiner);
        if (joinerHere && !typed.substr(from).starts_with(kJoiner)) {
          if (from <= caretByte) ++caret;
          j += kJoiner.size();
          continue;
        }
        ++from;
        ++j;
      }
    }
  }
  if (!changed) return;
  text_.setValue(join(out), TextSelection::collapsed(std::max(caret, 0)));
}

bool LineEngine::keepIdWithContent(std::string& n) const {
  // Every keystroke comes here: only a change that added exactly one line is looked at.
  const std::vector<std::string>& old = textLines_;
  if (static_cast<std::size_t>(std::count(n.begin(), n.end(), '\n')) != old.size()) return false;
  std::vector<std::string> lines = splitLines(n);
  std::size_t head = 0;
  while (head < old.size() && old[head] == lines[head]) ++head;
  std::size_t tail = 0;
  while (tail < old.size() - head && old[old.size() - 1 - tail] == lines[lines.size() - 1 - tail]) ++tail;
  if (head + tail + 1 != old.size()) return false;  // not one line become two
  MarkDown was(*env_);
  was.parse(old[head], false);
  if (isEmptyId(was.id)) return false;
  MarkDown first(*env_);
  first.parse(lines[head], false);
  MarkDown second(*env_);
  second.parse(lines[head + 1], false);
  if (second.text.empty() || !isEmptyId(second.id)) return false;
  if (!first.text.empty()) {
    if (first.id != was.id) return false;
    // Which part keeps the content: the one that reads as the line did when loaded.
    std::optional<std::string> loadedText;
    const std::string loaded = hooks_.loaded();
    for (const std::string_view line : splitLineViews(loaded)) {
      MarkDown md(*env_);
      md.parse(line, false);
      if (md.id == was.id) {
        loadedText = md.text;
        break;
      }
    }
    if (!loadedText || second.text != *loadedText || first.text == *loadedText) return false;
    first.id.reset();
    first.tsp = 0;
    first.iid.reset();
    first.aid.reset();
    lines[head] = first.make({.genId = false});
  }
  // The line moves down whole: its tick, colour, delay and import marks with its id.
  second.completed = was.completed;
  second.color = was.color;
  second.cookie = was.cookie;
  second.delay = was.delay;
  second.iid = was.iid;
  second.aid = was.aid;
  second.id = was.id;
  second.tsp = was.tsp;
  lines[head + 1] = second.make({.genId = false});
  n = join(lines);
  return true;
}

std::string LineEngine::normaliseChanged(const std::string& text) const {
  if (!hasNormal_) return normalise(text, *env_);
  // Views, not copies: a keystroke in a long day compares its lines without allocating each.
  const std::vector<std::string_view> lines = splitLineViews(text);
  const std::vector<std::string_view> normal = splitLineViews(normalText_);
  const std::size_t limit = std::min(lines.size(), normal.size());
  std::size_t head = 0;
  while (head < limit && lines[head] == normal[head]) ++head;
  std::size_t tail = 0;
  while (tail < limit - head && lines[lines.size() - 1 - tail] == normal[normal.size() - 1 - tail]) ++tail;
  if (head + tail == lines.size()) return text;
  std::string middle;
  for (std::size_t i = head; i < lines.size() - tail; ++i) {
    if (i != head) middle += '\n';
    middle += lines[i];
  }
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < head; ++i) {
    out += lines[i];
    out += '\n';
  }
  out += normalise(middle, *env_);
  for (std::size_t i = lines.size() - tail; i < lines.size(); ++i) {
    out += '\n';
    out += lines[i];
  }
  return out;
}

void LineEngine::replaceAll(const std::string& n) {
  const std::string t = text_.text();
  const int c = text_.selection().start();
  const auto m = textLines_.size();
  const auto k = static_cast<std::size_t>(std::count(n.begin(), n.end(), '\n')) + 1;
  const int nLength = TextEditingController::charCount(n);
  int cursor = c;
  if (k > m) {
    // A split: the caret goes to the start of the next line.
    if (c >= 0 && c < nLength) {
      const std::string_view tail = charSlice(n, c, nLength);
      const std::size_t nl = tail.find('\n');
      if (nl != std::string_view::npos) cursor = c + TextEditingController::charCount(tail.substr(0, nl)) + 1;
    }
  } else if (k < m) {
    // A join: normalisation moved the closing tag to the end of the joined line; the
    // caret goes to where it stood, the join point.
    const int cut = std::max(c, 0);
    const std::string_view before = charSlice(t, 0, cut);
    if (charSlice(n, 0, cut) != before) {
      const std::size_t close = before.rfind("</");
      if (close != std::string_view::npos) cursor = TextEditingController::charCount(before.substr(0, close));
    }
  } else if (nLength < TextEditingController::charCount(t)) {
    // Markup went (a token typed into a line, a line's hidden prefix or its last visible
    // character deleted): the caret keeps its place among the characters that stayed, so
    // what is typed next follows the text before it. A caret inside what went stands
    // where it was cut out; a line emptied of its text keeps the caret at its start.
    cursor = caretAfterRemoval(t, n, c);
  }
  text_.setValue(n, TextSelection::collapsed(std::clamp(cursor, 0, nLength)));
  dealContentTextChanged();
  update_.emit();
}

void LineEngine::dealContentTextChanged() {
  layoutValid_ = false;
  const std::vector<std::string_view> lines = splitLineViews(text_.text());
  if (textLines_.empty()) {
    textLines_.assign(lines.begin(), lines.end());
    textLinesIndex_ = lineStarts(textLines_);
    return;
  }
  // Only the lines between the unchanged head and tail are copied and counted again; the
  // tail's start offsets move by what the middle gained or lost.
  const std::size_t limit = std::min(lines.size(), textLines_.size());
  std::size_t head = 0;
  while (head < limit && lines[head] == textLines_[head]) ++head;
  std::size_t tail = 0;
  while (tail < limit - head && lines[lines.size() - 1 - tail] == textLines_[textLines_.size() - 1 - tail]) ++tail;
  const std::size_t oldCount = textLines_.size();
  // Where the line after the head started, and where the tail started, before the change.
  const int headEnd = head < oldCount ? textLinesIndex_[head]
                                      : textLinesIndex_.back() + TextEditingController::charCount(textLines_.back()) + 1;
  const int oldTailStart = tail > 0 ? textLinesIndex_[oldCount - tail] : headEnd;
  std::vector<int> middleStarts;
  middleStarts.reserve(lines.size() - head - tail);
  int at = headEnd;
  for (std::size_t i = head; i < lines.size() - tail; ++i) {
    middleStarts.push_back(at);
    at += TextEditingController::charCount(lines[i]) + 1;
  }
  const int shift = at - oldTailStart;
  for (std::size_t i = oldCount - tail; i < oldCount; ++i) textLinesIndex_[i] += shift;
  const auto oldMiddle = static_cast<std::ptrdiff_t>(oldCount - head - tail);
  textLines_.erase(textLines_.begin() + static_cast<std::ptrdiff_t>(head),
                   textLines_.begin() + static_cast<std::ptrdiff_t>(head) + oldMiddle);
  textLines_.insert(textLines_.begin() + static_cast<std::ptrdiff_t>(head),
                    lines.begin() + static_cast<std::ptrdiff_t>(head),
                    lines.end() - static_cast<std::ptrdiff_t>(tail));
  textLinesIndex_.erase(textLinesIndex_.begin() + static_cast<std::ptrdiff_t>(head),
                        textLinesIndex_.begin() + static_cast<std::ptrdiff_t>(head) + oldMiddle);
  textLinesIndex_.insert(textLinesIndex_.begin() + static_cast<std::ptrdiff_t>(head), middleStarts.begin(),
                         middleStarts.end());
}

void LineEngine::setLayoutSource(std::function<Layout()> source) {
  layoutSource_ = std::move(source);
  layoutValid_ = false;
}

const LineEngine& LineEngine::readLayout() const {
  if (layoutValid_) return *this;
  layoutValid_ = true;
  Layout layout;
  if (layoutSource_) layout = layoutSource_();
  rows_ = std::move(layout.rows);
  textLineHeight_ = -1;
  textLineBaseline_ = -1;
  for (const Row& row : rows_) {
    textLineHeight_ = std::max(textLineHeight_, row.height);
    textLineBaseline_ = std::max(textLineBaseline_, row.baseline);
  }
  lineFirstRow_ = std::move(layout.lineFirstRow);
  if (lineFirstRow_.empty()) {
    // Without a field each line stands for one row.
    lineFirstRow_.resize(textLines_.size());
    for (std::size_t i = 0; i < lineFirstRow_.size(); ++i) lineFirstRow_[i] = static_cast<int>(i);
  }
  lineFirstRow_.resize(textLines_.size(), lineFirstRow_.empty() ? 0 : lineFirstRow_.back());
  return *this;
}

std::vector<int> LineEngine::selectedLines() const {
  std::vector<int> out;
  if (textLinesIndex_.empty()) return out;
  const TextSelection sel = text_.selection();
  const int s = sel.start();
  const int e = sel.end();
  int first = 0;
  for (std::size_t i = 0; i < textLinesIndex_.size(); ++i) {
    if (textLinesIndex_[i] <= s) first = static_cast<int>(i);
  }
  out.push_back(first);
  for (std::size_t i = 0; i < textLinesIndex_.size(); ++i) {
    if (textLinesIndex_[i] > s && textLinesIndex_[i] < e && static_cast<int>(i) != first) {
      out.push_back(static_cast<int>(i));
    }
  }
  return out;
}

void LineEngine::replaceLines(const std::vector<int>& indexes, const Transform& transform,
                              const std::function<bool(int, int, int)>& moveWhen) {
  std::vector<std::string> lines = splitLines(text_.text());
  const std::vector<int> starts = lineStarts(lines);
  LineIdScope ids;
  collectIds(lines, ids, *env_);
  const TextSelection sel = text_.selection();
  int s = sel.start();
  for (const int i : indexes) {
    if (i < 0 || static_cast<std::size_t>(i) >= lines.size()) continue;
    const std::string& old = lines[static_cast<std::size_t>(i)];
    const int oldPrefix = prefixLength(old, *env_);
    const int oldLength = TextEditingController::charCount(old);
    MarkDown md = transform(old);
    std::string made = md.make({.ids = &ids});
    const int newPrefix = made.empty() ? 0 : prefixLength(made, *env_);
    if (moveWhen(starts[static_cast<std::size_t>(i)], oldLength, s)) s += newPrefix - oldPrefix;
    lines[static_cast<std::size_t>(i)] = std::move(made);
  }
  std::string next = join(lines);
  const int length = TextEditingController::charCount(next);
  text_.setValue(std::move(next), TextSelection::collapsed(std::clamp(s, 0, length)));
  dealContentTextChanged();
  update_.emit();
}

void LineEngine::mergeStored(const std::string& theirs, const std::string& loaded) {
  const std::string current = text_.text();
  const std::vector<std::string> lines = splitLines(current);
  const std::vector<int> starts = lineStarts(lines);
  const TextSelection sel = text_.selection();
  const bool none = sel.baseOffset < 0 && sel.extentOffset < 0;
  const auto lineOf = [&](int offset) {
    int line = 0;
    for (std::size_t i = 0; i < starts.size() && starts[i] <= offset; ++i) line = static_cast<int>(i);
    return line;
  };
  std::vector<int> kept;
  std::string open = formatLines(current, loaded, *env_, &kept);
  kept.resize(lines.size(), -1);  // an empty text is formatted without looking at its line
  // A trailing empty line would force the merge by plain text.
  while (!open.empty() && open.back() == '\n') open.pop_back();
  std::vector<std::string> formatted = splitLines(open);
  // Formatting trims the line being typed too: a blank just typed at its end would go, and
  // the next word typed would join the last. That line takes part as typed, so the merge
  // counts its blanks as an edit here and keeps them.
  const int typedLine = none ? -1 : lineOf(std::max(sel.extentOffset, 0));
  bool typedKept = false;
  if (typedLine >= 0 && kept[static_cast<std::size_t>(typedLine)] >= 0) {
    std::string& line = formatted[static_cast<std::size_t>(kept[static_cast<std::size_t>(typedLine)])];
    if (auto asTyped = withTypedBlanks(lines[static_cast<std::size_t>(typedLine)], line, *env_)) {
      line = std::move(*asTyped);
      open = join(formatted);
      typedKept = true;
    }
  }
  // The open text was formatted, which trims every other line (and so was theirs, when
  // read from the store): the loaded text is compared trimmed alike, or each line stored
  // with a blank at an end would count as changed here.
  std::string trimmedLoaded;
  trimmedLoaded.reserve(loaded.size());
  for (const std::string_view line : splitLineViews(loaded)) {
    if (!trimmedLoaded.empty()) trimmedLoaded += '\n';
    trimmedLoaded.append(trimUnicode(line));
  }
  std::vector<std::string> merged = splitLines(MarkDown::mergeThreeWay(trimmedLoaded, open, theirs, *env_));

  // The ids and texts of the merged lines, read once.
  std::vector<MarkDown> mergedModels;
  mergedModels.reserve(merged.size());
  for (const std::string& line : merged) {
    mergedModels.emplace_back(*env_);
    mergedModels.back().parse(line, false);
  }
  // The merged line that open line `i` became: the one with its id, else the first with
  // its text; -1 when the line was blank or the merge let it go.
  const auto mergedIndexOf = [&](int i) {
    const int f = kept[static_cast<std::size_t>(i)];
    if (f < 0) return -1;
    MarkDown mine(*env_);
    mine.parse(formatted[static_cast<std::size_t>(f)], false);
    int byText = -1;
    for (std::size_t j = 0; j < mergedModels.size(); ++j) {
      if (mine.id && mergedModels[j].id == mine.id) return static_cast<int>(j);
      if (byText < 0 && !mine.text.empty() && mergedModels[j].text == mine.text) byText = static_cast<int>(j);
    }
    return byText;
  };

  // A selection end as a line of the open text and a place in that line's text.
  struct Anchor {
    int line = 0;
    int column = 0;
  };
  const auto anchorOf = [&](int offset) {
    Anchor a;
    a.line = lineOf(offset);
    const std::string& line = lines[static_cast<std::size_t>(a.line)];
    // Blanks in front of a line go when it is formatted (not from the line kept as typed);
    // the markup prefix may change.
    const std::string_view trimmed = trimUnicode(line);
    const bool keepsLead = trimmed.empty() || (typedKept && a.line == typedLine);
    const int lead = keepsLead ? 0
                               : TextEditingController::charCount(std::string_view(line).substr(
                                     0, static_cast<std::size_t>(trimmed.data() - line.data())));
    a.column = std::max(0, offset - starts[static_cast<std::size_t>(a.line)] - lead - prefixLength(line, *env_));
    return a;
  };

  const Anchor extent = anchorOf(std::max(sel.extentOffset, 0));
  const Anchor base = anchorOf(std::max(sel.baseOffset, 0));
  // The merge drops blank lines; the one holding the caret is put back under the nearest
  // line above it that was kept (at the top when there is none, at the end when the merge
  // let that line go), so typing goes on in a line of its own. An open text of nothing but
  // that line takes the merged text as it is.
  int blankAt = -1;
  const bool onlyBlank = std::all_of(kept.begin(), kept.end(), [](int k) { return k < 0; });
  if (kept[static_cast<std::size_t>(extent.line)] < 0 && !onlyBlank) {
    blankAt = 0;
    for (int i = extent.line - 1; i >= 0; --i) {
      if (kept[static_cast<std::size_t>(i)] < 0) continue;
      const int above = mergedIndexOf(i);
      blankAt = above < 0 ? static_cast<int>(merged.size()) : above + 1;
      break;
    }
    merged.insert(merged.begin() + blankAt, lines[static_cast<std::size_t>(extent.line)]);
  }
  std::string text = join(merged);
  const std::vector<int> mergedStarts = lineStarts(merged);
  const int length = TextEditingController::charCount(text);
  const auto place = [&](const Anchor& a) {
    if (a.line == extent.line && blankAt >= 0) {
      const int blank = TextEditingController::charCount(merged[static_cast<std::size_t>(blankAt)]);
      return mergedStarts[static_cast<std::size_t>(blankAt)] + std::min(a.column, blank);
    }
    int j = mergedIndexOf(a.line);
    if (j < 0) return onlyBlank ? 0 : length;  // the line is gone: the end of the text
    const MarkDown& md = mergedModels[static_cast<std::size_t>(j)];
    if (blankAt >= 0 && j >= blankAt) ++j;
    const int textLength = TextEditingController::charCount(md.text);
    return mergedStarts[static_cast<std::size_t>(j)] + prefixLength(merged[static_cast<std::size_t>(j)], *env_) +
           std::min(a.column, textLength);
  };
  TextSelection next = sel;
  if (!none) {
    const int e = place(extent);
    // A selection from another blank line has nothing to hold on to: it collapses.
    const bool baseLost = base.line != extent.line && kept[static_cast<std::size_t>(base.line)] < 0;
    next = TextSelection{baseLost ? e : place(base), e};
  }
  text_.setValue(std::move(text), next);
  dealContentTextChanged();
}

void LineEngine::replaceSelectLine(const Transform& transform) {
  replaceLines(selectedLines(), transform,
               [](int start, int length, int s) { return start < s && s <= start + length; });
}

void LineEngine::replaceLine(int index, const Transform& transform) {
  if (index < 0 || static_cast<std::size_t>(index) >= textLines_.size()) return;
  replaceLines({index}, transform, [](int start, int, int s) { return start < s; });
}

bool LineEngine::refuseReadonly() {
  if (!hooks_.isReadonly()) return false;
  hooks_.warnReadonly();
  return true;
}

void LineEngine::toggleSelectComplete() {
  if (refuseReadonly()) return;
  replaceSelectLine([this](const std::string& line) {
    MarkDown md(*env_);
    md.parse(line, false);
    md.completed = !md.completed;
    if (md.completed && !md.text.empty()) hooks_.playComplete();
    return md;
  });
  scheduleSort();
}

void LineEngine::toggleComplete(int index, bool flag) {
  if (refuseReadonly()) return;
  if (index < 0 || static_cast<std::size_t>(index) >= textLines_.size()) return;
  const std::string line = textLines_[static_cast<std::size_t>(index)];
  replaceLine(index, [&](const std::string&) {
    MarkDown md(*env_);
    md.parse(line, false);
    md.completed = flag;
    return md;
  });
  if (flag) hooks_.playComplete();
  scheduleSort();
}

void LineEngine::toggleSelectColor(std::optional<std::uint32_t> color) {
  if (refuseReadonly()) return;
  replaceSelectLine([&](const std::string& line) {
    MarkDown md(*env_);
    md.parse(line, false);
    md.color = color;  // without colour (and cookie) the font element goes
    return md;
  });
}

void LineEngine::scheduleSort() {
  if (!hooks_.completeSort()) return;
  if (hooks_.deferSort) {
    hooks_.deferSort([this] { sortStep(); });
    return;
  }
  lifetime_.timeout(kSortDelayMs, [this] { sortStep(); });
}

void LineEngine::sortStep() {
  // An edit the field has not had normalised yet (it does so on a later turn, and keys
  // typed since the toggle may come first) is normalised now, so that a Return or typed
  // markup is read against the lines it was made in, not against the sorted ones.
  const std::vector<std::string_view> shown = splitLineViews(text_.text());
  if (!std::equal(shown.begin(), shown.end(), textLines_.begin(), textLines_.end())) onTextChanged();

  const std::string t = text_.text();
  const std::vector<std::string> lines = splitLines(t);
  const std::vector<std::size_t> order = MarkDown::completeSortOrder(t, *env_);
  if (order.size() != lines.size()) return;  // not a normal text: nothing is moved
  std::vector<std::string> sortedLines;
  sortedLines.reserve(lines.size());
  std::vector<std::size_t> placeOf(lines.size());
  for (std::size_t j = 0; j < order.size(); ++j) {
    placeOf[order[j]] = j;
    sortedLines.push_back(lines[order[j]]);
  }
  const std::vector<int> starts = lineStarts(lines);
  const std::vector<int> sortedStarts = lineStarts(sortedLines);
  // An offset keeps its line and its place in that line.
  const auto moved = [&](int offset) {
    if (offset < 0) return offset;
    std::size_t line = 0;
    for (std::size_t i = 0; i < starts.size() && starts[i] <= offset; ++i) line = i;
    return sortedStarts[placeOf[line]] + (offset - starts[line]);
  };
  std::string sorted = join(sortedLines);
  const TextSelection sel = text_.selection();
  TextSelection next{moved(sel.baseOffset), moved(sel.extentOffset)};
  // A selection over lines the sort pulled apart would take in others: it collapses.
  if (!next.isCollapsed() &&
      charSlice(sorted, next.start(), next.end()) != charSlice(t, sel.start(), sel.end())) {
    next = TextSelection::collapsed(next.extentOffset);
  }
  text_.setValue(std::move(sorted), next);
  dealContentTextChanged();
  update_.emit();
}

std::pair<int, int> LineEngine::findLastLineSection(const std::string& text, int offset) const {
  int start = 0;
  int end = TextEditingController::charCount(text);
  for (const int at : textLinesIndex_) {
    if (at <= offset) {
      start = at;
    } else {
      end = at;
      break;
    }
  }
  return {start, std::max(start, std::min(end, TextEditingController::charCount(text)))};
}

std::optional<std::uint32_t> LineEngine::getSelectLineColor() const {
  const std::vector<int> selected = selectedLines();
  if (selected.size() != 1) return std::nullopt;
  MarkDown md(*env_);
  md.parse(textLines_[static_cast<std::size_t>(selected.front())], false);
  return md.color;
}

std::optional<LineEngine::GutterMark> LineEngine::gutterMark(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= textLines_.size()) return std::nullopt;
  return gutterMarkOf(index, textLines_[static_cast<std::size_t>(index)], *env_);
}

std::optional<LineEngine::GutterMark> LineEngine::gutterMarkOf(int index, std::string_view line,
                                                               const MarkDownEnv& env) {
  if (line.empty()) return std::nullopt;
  MarkDown md(env);
  md.parse(line, false);
  return GutterMark{index, md.completed, md.color, md.getAppendDate()};
}

std::string LineEngine::buildFormat(std::string_view text, const std::optional<std::string>& oldText,
                                    const MarkDownEnv& env) {
  return formatLines(text, oldText, env, nullptr);
}

std::string LineEngine::formatLines(std::string_view text, const std::optional<std::string>& oldText,
                                    const MarkDownEnv& env, std::vector<int>* kept) {
  if (kept != nullptr) kept->clear();
  if (text.empty()) return {};
  std::map<std::string, std::string> oldById;  // id -> the old line as written without new ids
  std::unordered_map<std::string, int> oldWithoutId;  // text -> how many old lines without id hold it
  int oldWithoutIdCount = 0;
  if (oldText) {
    for (const std::string& raw : splitLines(*oldText)) {
      MarkDown md(env);
      md.parse(trimUnicode(raw));
      if (md.id) {
        oldById[*md.id] = md.make({.genId = false});
      } else if (!md.text.empty()) {
        ++oldWithoutId[md.text];
        ++oldWithoutIdCount;
      }
    }
  }
  // Lines whose ids the old text does not know, with their texts: stamped when the text
  // was opened, they may be old lines that had no id yet.
  std::vector<std::pair<std::size_t, MarkDown>> unknown;
  const std::vector<std::string> lines = splitLines(text);
  LineIdScope ids;
  collectIds(lines, ids, env);
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  for (const std::string& raw : lines) {
    const std::string_view trimmed = trimUnicode(raw);
    if (kept != nullptr) kept->push_back(trimmed.empty() ? -1 : static_cast<int>(out.size()));
    if (trimmed.empty()) continue;
    MarkDown md(env);
    md.parse(trimmed);
    if (md.id && seen.count(*md.id) != 0) {
      // The same line pasted twice: a merge by id would fold the copies into one.
      md.id.reset();
      md.tsp = 0;
    }
    const std::string text = md.text;  // as parsed: make() may trim a delay suffix
    std::string made = md.make({.ids = &ids});
    if (md.id) {
      seen.insert(*md.id);
      const auto old = oldById.find(*md.id);
      if (old != oldById.end() && old->second != made) {
        md.tsp = MarkDown::makeTimestamp(env);
        made = md.make({.ids = &ids});
      } else if (old == oldById.end() && oldWithoutIdCount > 0) {
        const auto same = oldWithoutId.find(text);
        if (same != oldWithoutId.end() && same->second > 0) {
          --same->second;
          --oldWithoutIdCount;
        } else {
          unknown.emplace_back(out.size(), md);
        }
      }
    }
    out.push_back(std::move(made));
  }
  // One old line without id is gone and one line with a text it never held came: that
  // line is the old one edited, and carries the time of the edit, so a merge with a copy
  // of the old line stamped elsewhere keeps the edit.
  if (unknown.size() == 1 && oldWithoutIdCount == 1) {
    auto& [at, md] = unknown.front();
    md.tsp = MarkDown::makeTimestamp(env);
    out[at] = md.make({.ids = &ids});
  }
  std::string result = join(out);
  if (!out.empty() && lines.back().empty()) result += '\n';
  return result;
}

std::string LineEngine::copyText(std::string_view selected, const MarkDownEnv& env) {
  std::vector<std::string> out;
  for (const std::string& line : splitLines(selected)) {
    MarkDown md(env);
    md.parse(line);
    out.push_back(md.make({.isCopy = true}));
  }
  return join(out);
}

}  // namespace moravin
