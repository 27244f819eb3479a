/*
 * Turns a day's stored text into rows, lets one field edit the focused row, and folds the rows
 * back into text for saving. parseParams loads the day and generateContentLines builds the rows;
 * typing then arrives in onLineTextChanged, which updates, splits or joins rows, and saveData
 * passes the result of gatherContentLines to EditorSave::writeDay. The rows, focusIndex_ and the
 * field have to agree, so a step that puts the focus on a row with other text also refills the
 * field. Such refills run with settingField_ set, which keeps them from being handled as typing.
 */
#include "modules/editor/controllers/editor_controller.h"

#include <algorithm>
#include <utility>

#include "modules/editor/controllers/day_editor_common.h"
#include "modules/editor/controllers/editor_save.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "utils/audio_util/audio_util.h"
#include "utils/logger.h"
#include "utils/markdown/line_id_scope.h"
#include "utils/markdown/mark_down.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

// One character but three bytes in UTF-8: string code steps over it by size(), while caret
// positions count it as 1.
constexpr std::string_view kPrefixView = "\u200B";

// Removes the prefix wherever it occurs, not only in front, since typing or pasting can leave it
// in the middle of the field's text. Copying the other bytes one by one keeps characters whole,
// because the prefix's first byte cannot occur inside another UTF-8 character.
std::string withoutPrefix(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, kPrefixView.size()) == kPrefixView) {
      at += kPrefixView.size();
    } else {
      out.push_back(text[at++]);
    }
  }
  return out;
}

// Gives one part more than there are line feeds, so the result is never empty: "" gives one empty
// part and "a\n" gives "a" and "". generateContentLines depends on this when it reads
// lines_.back().
std::vector<std::string> splitAtLf(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', from)) {
    parts.emplace_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.emplace_back(text.substr(from));
  return parts;
}

int chars(std::string_view text) { return TextEditingController::charCount(text); }

}  // namespace

EditorController::EditorController(std::string date, Deps deps)
    : DayEditorController(std::move(date), std::move(deps), true) {
  fontSize_ = 16;
}

void EditorController::saveOpenEditor() {
  if (auto* editor = Registry::instance().find<EditorController>()) editor->saveData();
}

void EditorController::onInit() {
  lifetime().add(focus_.signalFocusChanged().connect([this](bool focused) { onFocusChanged(focused); }));
  lifetime().add(field_.signalChanged().connect([this] { onLineTextChanged(); }));
  if (auto* config = CalendarConfigService::maybe()) fontSize_ = config->cellTextSize() + 3;
  followSettings();
  // Loading comes last, with both signals already connected; the field is filled under
  // settingField_, so the first load does not count as an edit.
  parseParams(requestedDate_);
}

void EditorController::onClose() {
  saveData();
  lifetime().clear();
}

void EditorController::onSettingsChanged() {
  if (auto* config = CalendarConfigService::maybe()) fontSize_ = config->cellTextSize() + 3;
  update();
}

void EditorController::onFocusChanged(bool focused) {
  isEditing_ = focused;
  // Gaining the focus changes nothing on screen: the field is already where it shows.
  if (!focused) update();
}

// Replaces the open rows without saving them, so unsaved text has to be written before this is
// called. The date is resolved first because the item is looked up by editorDate_.
void EditorController::parseParams(const std::string& date) {
  resolveDate(date);
  readDayEvents();
  auto* data = CalendarDataService::maybe();
  // Without a data service an empty item stands in, so itemTable_ is not null and the two reads
  // below can dereference it.
  itemTable_ = data != nullptr ? data->getItemByDate(editorDate_) : std::make_shared<ItemTable>();
  contentText_ = DayEditorCommon::storedText(*itemTable_);
  bgColor_ = DayEditorCommon::storedBg(*itemTable_);
  // Notes the account this text belongs to; saveData compares against it and writes nothing once
  // the account has changed.
  save_.rememberAccount();
  generateContentLines();
  auto* config = CalendarConfigService::maybe();
  if (config != nullptr && config->cellAutoFocus() && !readonly()) {
    lifetime().timeout(kFocusDelayMs, [this] { focus_.requestFocus(); });
  }
}

void EditorController::generateContentLines() {
  lines_.clear();
  // Lines end at "\n" only; a lone "\r" stays inside its line, as the other editor reads it.
  for (const std::string& raw : splitAtLf(contentText_)) {
    MarkDown md;
    md.parse(StringUtil::trim(raw));
    ContentLine line;
    line.index = static_cast<int>(lines_.size());
    line.look = {md.text, md.completed, md.color, md.delay};
    line.id = md.id;
    line.tsp = md.tsp;
    line.cookie = md.cookie;
    line.iid = md.iid;
    line.aid = md.aid;
    // Look and saved start out equal, which marks the row as unchanged; gatherContentLines then
    // leaves its time stamp alone.
    line.saved = line.look;
    lines_.push_back(std::move(line));
  }
  focusIndex_ = lines_.back().index;
  // An empty day gets a field with no prefix at all, the same state onLineTextChanged accepts for
  // an emptied first row. Otherwise the caret goes behind the last row's text: for "abc" that is
  // 4, the prefix included.
  const bool emptyDay = lines_.size() == 1 && lines_[0].look.text.empty();
  if (emptyDay) {
    settingField_ = true;
    field_.setValue("", TextSelection::collapsed(0));
    settingField_ = false;
  } else {
    setField(lines_.back().look.text, 1 + chars(lines_.back().look.text));
  }
}

void EditorController::setField(const std::string& text, int caret) {
  settingField_ = true;
  field_.setValue(std::string(kPrefixView) + text, TextSelection::collapsed(caret));
  settingField_ = false;
}

// The pointer leads into lines_, so it must not be used after an insert, erase or sort there. It
// is null when focusIndex_ lies outside the rows.
ContentLine* EditorController::focused() {
  if (focusIndex_ < 0 || focusIndex_ >= static_cast<int>(lines_.size())) return nullptr;
  return &lines_[static_cast<std::size_t>(focusIndex_)];
}

// Has to run after each insert, erase or sort, because toggleSelectComplete and
// findLastFocusedLine take a row's position from its index.
void EditorController::rebuildLineKeys() {
  for (std::size_t i = 0; i < lines_.size(); ++i) lines_[i].index = static_cast<int>(i);
}

// Taps on rows are ignored while lineReady_ is false. Dropping the running timer makes a second
// change start the wait again: changes at 0 ms and 300 ms make the rows ready at 700 ms, not at
// 400.
void EditorController::settle() {
  lineReady_ = false;
  settleTimer_.disconnect();
  settleTimer_ = lifetime().timeout(kSettleMs, [this] {
    lineReady_ = true;
    update();
  });
}

// Brings the focused row in line with the field. A missing prefix is dealt with first, as a join
// or by putting it back; after that, text without a line feed simply replaces the row's text, and
// text with one splits the row. gatherContentLines also calls this directly, so it must do no harm
// when nothing has changed.
void EditorController::onLineTextChanged() {
  if (settingField_ || readonly()) return;
  ContentLine* row = focused();
  if (row == nullptr) return;
  std::string t = field_.text();
  TextSelection selection = field_.selection();
  if (t.empty() && focusIndex_ == 0) {
    // The first row emptied, prefix and all: it shows as the empty day's row does.
    if (!row->look.text.empty()) {
      row->look.text.clear();
      update();
    }
    return;
  }
  if (!t.starts_with(kPrefixView)) {
    const bool prefixElsewhere = t.find(kPrefixView) != std::string::npos;
    // Backspace at the visible start of "abc" removes just the prefix and leaves "abc" with the
    // caret at 0. That state, on a row other than the first, is what is read as a join.
    if (!prefixElsewhere && focusIndex_ != 0 && selection.isCollapsed() && selection.start() == 0) {
      onKeyBackspace();
      return;
    }
    // Typed in front of the prefix, the prefix of the first row (which has nothing to
    // join with) or a prefix replaced with a selection: the prefix goes back in front
    // and the row keeps what the field holds.
    const int shift = prefixElsewhere ? 0 : 1;
    t = std::string(kPrefixView) + withoutPrefix(t);
    selection = TextSelection::collapsed(std::max(1, selection.extentOffset + shift));
    settingField_ = true;
    field_.setValue(t, selection);
    settingField_ = false;
  }
  if (t.find('\n') == std::string::npos) {
    std::string text = withoutPrefix(t);
    if (text == row->look.text) return;  // the caret moved
    row->look.text = std::move(text);
    update();
    return;
  }
  std::vector<std::string> parts = splitAtLf(t);
  for (std::string& part : parts) part = withoutPrefix(part);
  // A copy, because the inserts below can move the rows in memory and leave the row pointer
  // dangling.
  const ContentLine::Look from = row->look;
  row->look.text = parts[0];
  auto at = lines_.begin() + focusIndex_ + 1;
  for (std::size_t k = 1; k < parts.size(); ++k) {
    ContentLine line;
    line.look.text = parts[k];
    // Blank new rows take over neither completion nor colour. No new row gets an id here, so the
    // first part alone keeps the stored id and the others receive theirs in gatherContentLines.
    if (!parts[k].empty()) {
      line.look.completed = from.completed;
      line.look.color = from.color;
      // Enter splits one row in two: the second half keeps the delay; pasted lines do not.
      if (parts.size() == 2) line.look.delay = from.delay;
    }
    // insert() returns the place of the new row; stepping one past it keeps the parts in order and
    // the iterator valid even when the vector has reallocated.
    at = lines_.insert(at, std::move(line)) + 1;
  }
  rebuildLineKeys();
  // The focus moves to the last part: Enter moves it down by one row, a paste that makes three
  // parts by two.
  focusIndex_ += static_cast<int>(parts.size()) - 1;
  const std::string& last = lines_[static_cast<std::size_t>(focusIndex_)].look.text;
  // The caret goes to the start of the row Enter made, or to the end of the last pasted
  // one; what is typed from here on lands in that row at once.
  setField(last, parts.size() == 2 ? 1 : 1 + chars(last));
  settle();
  update();
}

// Joins the focused row to the one above, which keeps its own id, colour and completion while
// those of the lower row go with it. With "ab" above "cd" the joint is 2, the text becomes "abcd"
// and the caret is set to 3, between b and c once the prefix is counted. The checks are repeated
// here because the method can also be called without onLineTextChanged.
void EditorController::onKeyBackspace() {
  const TextSelection selection = field_.selection();
  if (!selection.isCollapsed() || selection.start() != 0 || focusIndex_ <= 0) return;
  if (focused() == nullptr) return;
  ContentLine& previous = lines_[static_cast<std::size_t>(focusIndex_ - 1)];
  const int joint = chars(previous.look.text);
  previous.look.text += withoutPrefix(field_.text());
  // Erasing a later element leaves the reference to the previous row valid, so it can still be
  // used below.
  lines_.erase(lines_.begin() + focusIndex_);
  --focusIndex_;
  rebuildLineKeys();
  setField(previous.look.text, joint + 1);
  settle();
  update();
}

void EditorController::onTapLine(int index, int offset) {
  if (!lineReady_ || index < 0 || index >= static_cast<int>(lines_.size())) return;
  focusIndex_ = index;
  const std::string& text = lines_[static_cast<std::size_t>(index)].look.text;
  // The offset counts the row's own characters, so it is clamped to them first and then moved by 1
  // for the prefix.
  setField(text, 1 + std::clamp(offset, 0, chars(text)));
  isEditing_ = true;
  if (!readonly()) focus_.requestFocus();
  update();
}

void EditorController::onTapOutside() {
  isEditing_ = true;
  if (!readonly()) focus_.requestFocus();
  update();
}

// Rows with equal looks cannot be told apart here and the first one wins; the field's text fits
// either of them.
int EditorController::findLastFocusedLine(const ContentLine::Look& look) const {
  for (const ContentLine& line : lines_) {
    if (line.look == look) return line.index;
  }
  return -1;
}

void EditorController::toggleComplete(int index, bool value) {
  if (readonly()) {
    warnReadonly();
    update();  // the check box shows the stored state again
    return;
  }
  if (index < 0 || index >= static_cast<int>(lines_.size())) return;
  lines_[static_cast<std::size_t>(index)].look.completed = value;
  if (value) AudioUtil::playTone();
  auto* config = CalendarConfigService::maybe();
  if (config != nullptr && config->cellCompleteSort()) {
    // Taken after the completion was set, so that it still matches when the toggled row is itself
    // the focused one. Positions are useless across the sort, hence the search by look.
    const ContentLine::Look remembered = focused() != nullptr ? focused()->look : ContentLine::Look{};
    // Completed rows sink below the open ones and each group keeps its order: checking A in A, B,
    // C gives B, C, A.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const ContentLine& a, const ContentLine& b) { return !a.look.completed && b.look.completed; });
    rebuildLineKeys();
    const int found = findLastFocusedLine(remembered);
    if (found >= 0) focusIndex_ = found;
    settle();
  }
  update();
}

void EditorController::toggleSelectComplete() {
  if (refuseReadonly()) return;
  if (ContentLine* row = focused()) toggleComplete(row->index, !row->look.completed);
}

void EditorController::toggleSelectColor(std::optional<std::uint32_t> color) {
  if (refuseReadonly()) return;
  if (ContentLine* row = focused()) row->look.color = color;
  update();
}

void EditorController::onEventButton(EEventType kind) {
  if (refuseReadonly()) return;
  if (!deps_.openEventEditor) return;
  DayEventEditorRequest request;
  request.kind = kind;
  request.date = editorDate_;
  request.needSync = true;
  request.bottomSheet = true;
  // The callback uses this controller and may come much later, so it is tied to the lifetime that
  // onClose clears.
  request.onDone = lifetime().wrap<const std::string&>([this](const std::string&) {
    readDayEvents();
    update();
  });
  deps_.openEventEditor(std::move(request));
}

void EditorController::toggleEventComplete(const std::shared_ptr<EventTable>& event, bool flag) {
  if (readonly()) {
    warnReadonly();
    update();
    return;
  }
  DayEditorCommon::toggleEventComplete(event, editorDate_, flag);
  update();
}

// Takes in the field's current text first, then writes each row through MarkDown::make. Ids and
// time stamps that come out of it are stored back in the rows, so gathering again reuses the ids
// instead of making new ones.
std::string EditorController::gatherContentLines() {
  onLineTextChanged();
  LineIdScope ids;
  // The ids of all rows are collected before any row is written; otherwise a new id for an early
  // row could repeat one that a later row already has.
  for (const ContentLine& line : lines_) {
    if (line.id) ids.add(*line.id);
  }
  std::string out;
  std::int64_t now = 0;
  for (ContentLine& line : lines_) {
    MarkDown md;
    md.text = line.look.text;
    md.completed = line.look.completed;
    md.color = line.look.color;
    md.delay = line.look.delay;
    md.cookie = line.cookie;
    md.id = line.id;
    md.iid = line.iid;
    md.aid = line.aid;
    md.tsp = line.tsp;
    // Changed rows with an id share one time stamp per call, fetched when the first of them turns
    // up. Unchanged rows keep theirs, so their text can come out as it was stored.
    if (line.changed() && md.id) {
      if (now == 0) now = MarkDown::makeTimestamp();
      md.tsp = now;
    } else if (line.changed()) {
      md.tsp = 0;  // a new line: make() gives it an id and the current time
    }
    if (&line != &lines_.front()) out.push_back('\n');
    out += md.make({.genId = true, .ids = &ids});
    line.id = md.id;
    line.tsp = md.tsp;
  }
  return std::string(StringUtil::trim(out));
}

bool EditorController::saveData() {
  // With no item, in read-only mode or after an account change nothing is written, and the answer
  // is still true so that the caller may go on.
  if (!itemTable_ || readonly() || save_.accountMoved("day " + editorDate_)) return true;
  const std::string gathered = gatherContentLines();
  // Three results are possible: null when the write failed, the same item when text and background
  // were unchanged, and a new item after a write. After a failure the rows stay marked as changed,
  // so the next save tries again.
  auto written =
      EditorSave::writeDay(itemTable_, DayEditorCommon::storedText(*itemTable_), gathered, bgColor_, isEventUpdated());
  if (!written) return false;
  if (written != itemTable_) {
    itemTable_ = std::move(written);
    contentText_ = gathered;
    // The rows now hold what is stored: a second save finds nothing to write.
    for (ContentLine& line : lines_) line.saved = line.look;
  }
  return true;
}

}  // namespace moravin
