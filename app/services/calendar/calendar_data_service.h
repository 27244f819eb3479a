// Owns the loaded day items (the text of one date in one sub-account): those of the
// current sub-account and those of every sub-account of the owner. Every write of the item
// box goes through here; saves can merge into a locally modified copy and keep a local
// version history; once a day open lines of the last three days can move on to today.
// The items are shared with the box's index. Permanent service; UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_data_context.h"
#include "services/calendar/insertion_map.h"
#include "services/calendar/record_copies.h"
#include "services/calendar/usermodel/item_table.h"
#include "storage/hive_db/record_box.h"
#include "utils/date_util/clock.h"

namespace moravin {

struct ItemSaveOptions {
  bool bHistory = true;  // add the saved version to the local history
  bool bMerge = false;   // merge the text into a locally modified stored copy (which
                         // stays modified when the merge differs from the text)
  bool bUpdate = true;   // notify the views
};

class CalendarDataService final : public Controller, public Registered<CalendarDataService> {
 public:
  using ItemMap = InsertionMap<std::shared_ptr<ItemTable>>;

  static constexpr std::size_t kMaxHistory = 10;            // versions kept, newest first
  static constexpr std::size_t kMaxHistoryChars = 10'240;   // a longer history text starts again
  static constexpr int kFirstLoadedYear = 1901;             // items of earlier years stay in the box
  static constexpr int kDelayDaysBack = 3;                  // days scanned by the automatic delay
  static constexpr int kDelayDays = 7;                      // a moved line's delay date: its day + 7

  using SaveOptions = ItemSaveOptions;

  // `box`, `account`, `context` and `clock` outlive the service.
  CalendarDataService(RecordBox<ItemTable>& box, const CalendarAccount& account, const CalendarDataContext& context,
                      const Clock& clock);

  // Clears both maps, loads the box (claiming ownerless items when signed in), notifies.
  void initCalendarDataService();
  // Sign-out: clears both maps and notifies; the box stays.
  void uninitCalendarDataService();

  // The item of a "yyyy-MM-dd" date in the current sub-account, or a new unsaved item
  // holding only its unique id.
  [[nodiscard]] std::shared_ptr<ItemTable> getItemByDate(std::string_view date) const;
  // The item of the date in sub-account `uid`, or a new unsaved item with id and u_id.
  [[nodiscard]] std::shared_ptr<ItemTable> getItemByDateUid(std::string_view date, std::int64_t uid) const;
  [[nodiscard]] std::shared_ptr<ItemTable> getItemByUniqueId(std::string_view uniqueId) const;
  [[nodiscard]] std::shared_ptr<ItemTable> getItemByUniqueIdUid(std::string_view uniqueId, std::int64_t uid) const;
  // The current sub-account's items / every sub-account's items, in map order.
  [[nodiscard]] std::vector<std::shared_ptr<ItemTable>> getAllItems() const;
  [[nodiscard]] std::vector<std::shared_ptr<ItemTable>> getAllSubsItems() const;
  // What the agenda worker reads: the current sub-account's items in getAllItems() order,
  // as read-only copies of them as they were when last saved through this service (or
  // loaded). Only items saved since the last snapshot are copied again; the rest and,
  // when nothing was saved, the whole snapshot are the ones handed out before. Never
  // changed once handed out.
  [[nodiscard]] std::shared_ptr<const std::vector<std::shared_ptr<ItemTable>>> snapshotItems();

  // Merge, history, box, maps, notify. The caller sets it_mdate, it_mtime and u_id.
  // Nothing happens for an empty unique id (false). False when the box did not take the
  // record: both maps then hold what they held before and nobody is notified (a record
  // changed in place is changed all the same: callers that must keep the stored one save
  // a copy).
  bool updateAndSaveItem(const std::shared_ptr<ItemTable>& item, SaveOptions options = {});
  // Saves each with merge and without notifying, then notifies once.
  void updateAndSaveItems(const std::vector<std::shared_ptr<ItemTable>>& items);
  // The same spread over several main-loop turns: stageDownloaded takes one downloaded
  // item into the maps (merge, history, owner) and adds its box entry to `staged`,
  // writing and notifying nothing; saveStaged writes the staged entries the maps still
  // hold in one box write (a download whose day was saved here meanwhile, modified, is
  // merged into that save first), empties `staged` and notifies once. With `done` the
  // write runs on the box's writer thread and `done` hears when it is on the disk.
  void stageDownloaded(const std::shared_ptr<ItemTable>& item, RecordBox<ItemTable>::Entries& staged);
  void saveStaged(RecordBox<ItemTable>::Entries& staged, HiveBox::WriteDone done = nullptr);
  // The history text the item gets when saved now: {"history": [versions]}, newest first.
  [[nodiscard]] std::string updateItemLocalHistory(ItemTable& item) const;
  // Writes the item to the box only (under its own owner and sub-account, if any).
  void transformItem(const std::shared_ptr<ItemTable>& item);
  // Rebuilds the current sub-account's map from the map of all sub-accounts, notifies.
  void reloadSubAccount();

  // Moves open lines of the last three days on to today, in every sub-account; at most
  // once a day per run. True when lines moved.
  bool procTaskAutoDelay();

  // Some item of the current sub-account is modified since its upload / has no owner.
  [[nodiscard]] bool isUnsyncDataExist() const;
  [[nodiscard]] bool isUnauthDataExist() const;

  [[nodiscard]] const ItemMap& mapItem() const { return mapItem_; }
  [[nodiscard]] const ItemMap& mapSubsItem() const { return mapSubsItem_; }
  [[nodiscard]] const std::string& lastAutoDelayDate() const { return lastAutoDelayDate_; }

  // The unique id of a "yyyy-MM-dd" date; the box key of an item of an owner.
  [[nodiscard]] static std::string uniqueIdOfDate(std::string_view date);
  [[nodiscard]] static std::string ownedKey(const ItemTable& item, std::string_view owner);
  // The year of the first "zqcal_mdays_" followed by eight digits in the id; none without.
  [[nodiscard]] static std::optional<int> idYear(std::string_view uniqueId);

  // Splits one day's text for the automatic delay into the lines that stay and the lines
  // that move (after the carried text), each trimmed.
  [[nodiscard]] std::pair<std::string, std::string> _getDelayContent(std::string_view content,
                                                                     std::string_view carried,
                                                                     const std::string& targetDate) const;

  // Gathers this service's box writes into one write until the batch ends, for a caller
  // saving many records in one go. Should that write fail, the saves gathered take their
  // items back out of the maps as a failed save does (and notify when they had).
  [[nodiscard]] RecordBox<ItemTable>::Batch writeBatch() { return box_.batch(); }

 private:
  void _loadAllDataFromDb();
  // Applies the signed-in load rules to one record; false when it is skipped.
  bool takeSignedIn(const std::shared_ptr<ItemTable>& item, const std::string& owner,
                    std::vector<std::string>& plainKeys, RecordBox<ItemTable>::Entries& ownedEntries);
  bool _procTaskAutoDelay(std::int64_t uid);
  [[nodiscard]] static std::string subsKey(const ItemTable& item);
  // A save up to the box write: merge, history, owner, maps. Returns the box key.
  std::string stage(const std::shared_ptr<ItemTable>& item, SaveOptions options);
  // Takes `download` in over `local`, a copy modified here: the lines of both, the rest
  // of `local`; flagged when it differs from what the server holds.
  void mergeLocalEdit(const ItemTable& local, ItemTable& download) const;
  // Keeps `item.it_synced` as what its unsent edit was made from; `stored` is the copy it
  // replaces (nullptr: none).
  static void keepSynced(const ItemTable* stored, ItemTable& item);

  RecordBox<ItemTable>& box_;
  const CalendarAccount& account_;
  const CalendarDataContext& context_;
  const Clock& clock_;
  ItemMap mapItem_;
  ItemMap mapSubsItem_;
  RecordCopies<ItemTable> copies_;  // of mapItem_'s records, for snapshotItems()
  std::shared_ptr<const std::vector<std::shared_ptr<ItemTable>>> snapshot_;  // the last one made
  std::string lastAutoDelayDate_;
};

}  // namespace moravin
