#include "modules/editor/controllers/editor_save.h"

#include <exception>
#include <utility>
#include <vector>

#include "modules/editor/controllers/day_editor_common.h"
#include "modules/editor/controllers/line_engine.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/synced_base.h"
#include "services/sync/sync_service.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/markdown/mark_down.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {


std::uint64_t accountGeneration() {
  auto* auth = AuthService::maybe();
  return auth != nullptr ? auth->generation().value() : 0;
}

}  // namespace

std::string EditorSave::withGivenIds(std::string_view open, const GivenIds& given, const MarkDownEnv& env) {
  if (given.empty()) return std::string(open);
  GivenIds pool = given;
  std::string out;
  bool first = true;
  for (const std::string& raw : LineEngine::splitLines(open)) {
    if (!first) out += '\n';
    first = false;
    const std::string_view line = LineEngine::trimLine(raw);
    const auto found = line.empty() ? pool.end() : pool.find(line);
    if (found == pool.end() || found->second.empty()) {
      out += raw;
      continue;
    }
    MarkDown md(env);
    md.parse(line);
    if (md.id) {
      out += raw;
      continue;
    }
    md.id = found->second.front().id;
    md.tsp = found->second.front().tsp;
    found->second.pop_front();
    out += md.make({.genId = false});
  }
  return out;
}

std::string EditorSave::format(std::string_view open, const std::string& stored, const MarkDownEnv& env,
                               bool sortCompleted) {
  Formatted formatted = formatWith(open, stored, given_, env, sortCompleted);
  pending_ = std::move(formatted.pending);
  return std::move(formatted.body);
}

void EditorSave::formatLater(std::string open, std::string storedRaw, const MarkDownEnv& env, bool sortCompleted,
                             std::function<void(std::string body, std::string stored)> done) {
  if (!worker_) worker_ = std::make_unique<Worker<Job, Formatted>>(&EditorSave::formatJob);
  formatting_ = true;
  // The failure path keeps its own copy of the input, for the save on the UI thread.
  auto input = std::make_shared<const std::pair<std::string, std::string>>(open, storedRaw);
  auto finish = std::make_shared<std::function<void(std::string, std::string)>>(std::move(done));
  worker_->run(
      Job{std::move(open), std::move(storedRaw), given_, &env, sortCompleted},
      [this, finish](Formatted formatted) {
        formatting_ = false;
        pending_ = std::move(formatted.pending);
        (*finish)(std::move(formatted.body), std::move(formatted.stored));
      },
      [this, input, finish, &env, sortCompleted](const std::string&) {
        // A format that failed on the worker must not leave the editor waiting for it (every
        // close would be refused as "under way"): the save is done here, at once.
        formatting_ = false;
        std::string stored;
        std::string body;
        try {
          stored = MarkDown::translateXml(input->second);
          body = format(input->first, stored, env, sortCompleted);
        } catch (const std::exception& e) {
          // Not stored: the editor stays open with its text, and says so.
          Logger::error(log_topic::kEditor, "day not saved: its text could not be formatted: {}", e.what());
          showSaveFailed();
          return;
        }
        (*finish)(std::move(body), std::move(stored));
      });
}

void EditorSave::cancelLater() {
  if (worker_) worker_->cancel();
  formatting_ = false;
}

EditorSave::Formatted EditorSave::formatJob(Job job) {
  return formatWith(job.open, MarkDown::translateXml(job.storedRaw), job.given, *job.env, job.sortCompleted);
}

EditorSave::Formatted EditorSave::formatWith(std::string_view open, std::string stored, const GivenIds& given,
                                             const MarkDownEnv& env, bool sortCompleted) {
  Formatted out;
  out.body = LineEngine::buildFormat(withGivenIds(open, given, env), stored, env);
  out.stored = std::move(stored);
  // The formatted body keeps the order of the field's non-blank lines: the k-th of them
  // was written as the body's k-th line, which tells the id each id-less one was given.
  const std::vector<std::string> written = LineEngine::splitLines(out.body);
  std::size_t k = 0;
  for (const std::string& raw : LineEngine::splitLines(open)) {
    const std::string_view line = LineEngine::trimLine(raw);
    if (line.empty()) continue;
    if (k >= written.size()) {
      out.pending.clear();  // not paired as expected: nothing is carried over
      break;
    }
    // A line written as it was typed reads the same either way: no id was given to it
    // (parsing both of every line of a long day held the save's turn for tens of ms).
    if (written[k] == line) {
      ++k;
      continue;
    }
    MarkDown typed(env);
    typed.parse(line);
    MarkDown made(env);
    made.parse(written[k++]);
    if (!typed.id && made.id) out.pending[std::string(line)].push_back(Given{*made.id, made.tsp});
  }
  if (sortCompleted) out.body = MarkDown::sortCompleteText(out.body, env);
  return out;
}

void EditorSave::stored() { given_ = std::move(pending_); }

void EditorSave::reset() {
  given_.clear();
  pending_.clear();
}

std::int64_t EditorSave::currentSubAccount() {
  auto* subs = SubAccountService::maybe();
  return subs != nullptr ? subs->currentSubAccount() : 0;
}

void EditorSave::rememberAccount() {
  loadedSub_ = currentSubAccount();
  loadedGeneration_ = accountGeneration();
}

bool EditorSave::accountMoved(std::string_view what) const {
  if (currentSubAccount() == loadedSub_ && accountGeneration() == loadedGeneration_) return false;
  Logger::info(log_topic::kEditor, "{} not saved: the account changed while it was open", what);
  return true;
}

std::shared_ptr<ItemTable> EditorSave::writeDay(const std::shared_ptr<ItemTable>& item, const std::string& stored,
                                                const std::string& text, std::optional<std::uint32_t> bg,
                                                bool eventsUpdated, const std::function<void()>& writing,
                                                const std::function<void()>& failed) {
  if (text == stored && bg == DayEditorCommon::storedBg(*item)) {
    if (eventsUpdated) askSync(ESyncType::event);
    return item;
  }
  auto next = std::make_shared<ItemTable>(*item);
  next->it_content = text;
  next->it_bgcolor = bg ? std::optional(ZQColors::bgColor2String(Color(*bg))) : std::nullopt;
  next->u_id = currentSubAccount();
  next->it_mdate = RecordStamp::utcTextAfter(item->it_mdate.value_or(""), RecordStamp::toDateTime(RecordClock::now()));
  // What this edit was made from, for a later download to merge against: the day as the
  // card loaded it (or, when that copy was an unsent edit itself, what that one was made from).
  if (!item->it_mtime.value_or(false)) SyncedBase<ItemTable>::take(*next, *item);
  next->it_mtime = true;
  if (writing) writing();
  auto* data = CalendarDataService::maybe();
  if (data == nullptr || !data->updateAndSaveItem(next)) {
    if (failed) failed();
    showSaveFailed();
    return nullptr;
  }
  askSync(eventsUpdated ? ESyncType::dataEvent : ESyncType::data);
  return next;
}

void EditorSave::askSync(ESyncType type) {
  if (auto* sync = SyncService::maybe()) sync->needSync(type, true);
}

void EditorSave::showSaveFailed() { ToastUtil::waring(LanguageService::tr("saveFailed")); }

}  // namespace moravin
