#include "services/calendar/usermodel/hive_db.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

#include "services/calendar/usermodel/event_table_adapter.h"
#include "services/calendar/usermodel/item_table_adapter.h"
#include "services/calendar/usermodel/note_table_adapter.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

namespace {

struct Boxes {
  std::unique_ptr<RecordBox<ItemTable>> items;
  std::unique_ptr<RecordBox<EventTable>> events;
  std::unique_ptr<RecordBox<NoteTable>> notes;
};

HiveRegistry& mutableRegistry() {
  static HiveRegistry registry;
  return registry;
}

Boxes& boxes() {
  // Made first, so the registry outlives the boxes (a box closed at exit may still be
  // decoding with it).
  (void)mutableRegistry();
  static Boxes b;
  return b;
}

std::vector<HiveBox::Damage>& damageFound() {
  static std::vector<HiveBox::Damage> found;
  return found;
}

const ItemTableAdapter kItemAdapter;
const EventTableAdapter kEventAdapter;
const NoteTableAdapter kNoteAdapter;

// Set while the event box of init() is decoding: its damage and failure are told later.
bool& eventsPending() {
  static bool pending = false;
  return pending;
}

// How the event box of init() failed, once known; every later ask gets it again, until
// close().
HiveStatus& openFailure() {
  static HiveStatus failure = HiveStatus::success();
  return failure;
}

template <typename T>
HiveStatus openBox(const std::string& directory, const char* name, const HiveAdapter& adapter,
                   std::unique_ptr<RecordBox<T>>& out) {
  auto box = std::make_unique<HiveBox>(directory, name, adapter, mutableRegistry());
  HiveStatus status = box->open();
  if (!status.isOk()) return status;
  if (box->damage()) damageFound().push_back(*box->damage());
  out = std::make_unique<RecordBox<T>>(std::move(box));
  return status;
}

// The event box as init() opens it: decoded aside, reading `restDays` instead of the
// settings store on its decoder thread.
HiveStatus openEventsInBackground(const std::string& directory, std::array<bool, 8> restDays,
                                  std::unique_ptr<RecordBox<EventTable>>& out) {
  auto box = std::make_unique<HiveBox>(directory, HiveDb::kEventBox, kEventAdapter, mutableRegistry());
  HiveStatus status = box->openInBackground([restDays] {
    EventTable::setThreadRestDayLookup([restDays](int weekday) {
      return weekday >= 1 && weekday <= 7 ? restDays[weekday] : RepeatEnd::defaultRestDay(weekday);
    });
  });
  if (!status.isOk()) return status;
  out = std::make_unique<RecordBox<EventTable>>(std::move(box));
  eventsPending() = true;
  return status;
}

// Opens the boxes in order (the events aside when `restDays` are given); when one fails,
// none stays open.
HiveStatus openAll(const std::string& directory, std::optional<std::array<bool, 8>> restDays) {
  HiveDb::close();
  damageFound().clear();
  (void)HiveDb::registry();
  Boxes& b = boxes();
  HiveStatus status = openBox(directory, HiveDb::kItemBox, kItemAdapter, b.items);
  if (status.isOk()) {
    status = restDays ? openEventsInBackground(directory, *restDays, b.events)
                      : openBox(directory, HiveDb::kEventBox, kEventAdapter, b.events);
  }
  if (status.isOk()) status = openBox(directory, HiveDb::kNoteBox, kNoteAdapter, b.notes);
  if (!status.isOk()) HiveDb::close();
  return status;
}

}  // namespace

const HiveRegistry& HiveDb::registry() {
  static const bool registered = [] {
    // Non-owning handles: the adapters are static and outlive every box.
    auto& r = mutableRegistry();
    const bool ok = r.registerAdapter(std::shared_ptr<const HiveAdapter>(&kItemAdapter, [](const HiveAdapter*) {}))
                        .isOk() &&
                    r.registerAdapter(std::shared_ptr<const HiveAdapter>(&kEventAdapter, [](const HiveAdapter*) {}))
                        .isOk() &&
                    r.registerAdapter(std::shared_ptr<const HiveAdapter>(&kNoteAdapter, [](const HiveAdapter*) {}))
                        .isOk();
    return ok;
  }();
  (void)registered;
  return mutableRegistry();
}

HiveStatus HiveDb::open(const std::string& directory) { return openAll(directory, std::nullopt); }

HiveStatus HiveDb::awaitOpen() {
  if (!eventsPending()) return openFailure();
  eventsPending() = false;
  HiveBox& events = boxes().events->box();
  const HiveStatus status = events.settle();
  if (!status.isOk()) {
    // The boxes stay where they are: the data services hold them, and the refusal that
    // follows runs the main loop until the process ends. The event box closed itself.
    g_critical("cannot open the record boxes: %s", status.message().c_str());
    openFailure() = status;
    return status;
  }
  if (events.damage()) damageFound().push_back(*events.damage());
  return status;
}

void HiveDb::close() {
  eventsPending() = false;
  openFailure() = HiveStatus::success();
  Boxes& b = boxes();
  b.notes.reset();
  b.events.reset();
  b.items.reset();
}

std::vector<HiveBox::Damage> HiveDb::takeDamage() {
  if (!awaitOpen().isOk()) return {};
  return std::exchange(damageFound(), {});
}

bool HiveDb::isOpen() { return openFailure().isOk() && boxes().items && boxes().events && boxes().notes; }

RecordBox<ItemTable>* HiveDb::itemTable() { return boxes().items.get(); }
RecordBox<EventTable>* HiveDb::eventTable() { return boxes().events.get(); }
RecordBox<NoteTable>* HiveDb::noteTable() { return boxes().notes.get(); }

std::optional<std::string> HiveDb::documentsDirectory() {
  // The same folder the key-value store lives in.
  const std::filesystem::path dir = SharedPref::documentsDir();
  if (dir.empty()) return std::nullopt;
  return dir.string();
}

HiveStatus HiveDb::init() {
  if (!openFailure().isOk()) return openFailure();
  if (isOpen()) return HiveStatus::success();
  const auto documents = documentsDirectory();
  if (!documents) return HiveStatus::failure("the documents directory cannot be determined");
  const std::string directory = *documents + "/" + kDirectoryName;
  // Counted work-day rules end by the user's rest days, read from the key-value store (which
  // start-up opens before the boxes).
  auto isRestDay = [](int weekday) {
    return SharedPref::box().get<bool>("calendar_break_day_of_week_" + std::to_string(weekday)).value_or(weekday >= 6);
  };
  EventTable::setRestDayLookup(isRestDay);
  // The events are decoded beside the start-up, where the store must not be read.
  std::array<bool, 8> restDays{};
  for (int weekday = 1; weekday <= 7; ++weekday) restDays[weekday] = isRestDay(weekday);
  const HiveStatus status = openAll(directory, restDays);
  if (!status.isOk()) {
    // The start-up ends the process on this (with a non-zero status and a message).
    g_critical("cannot open the record boxes in %s: %s", directory.c_str(), status.message().c_str());
  }
  return status;
}

}  // namespace moravin
