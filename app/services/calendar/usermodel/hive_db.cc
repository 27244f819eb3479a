#include "services/calendar/usermodel/hive_db.h"

#include <glib.h>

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

Boxes& boxes() {
  static Boxes b;
  return b;
}

std::vector<HiveBox::Damage>& damageFound() {
  static std::vector<HiveBox::Damage> found;
  return found;
}

HiveRegistry& mutableRegistry() {
  static HiveRegistry registry;
  return registry;
}

const ItemTableAdapter kItemAdapter;
const EventTableAdapter kEventAdapter;
const NoteTableAdapter kNoteAdapter;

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

HiveStatus HiveDb::open(const std::string& directory) {
  close();
  damageFound().clear();
  (void)registry();
  Boxes& b = boxes();
  HiveStatus status = openBox(directory, kItemBox, kItemAdapter, b.items);
  if (status.isOk()) status = openBox(directory, kEventBox, kEventAdapter, b.events);
  if (status.isOk()) status = openBox(directory, kNoteBox, kNoteAdapter, b.notes);
  if (!status.isOk()) close();
  return status;
}

void HiveDb::close() {
  Boxes& b = boxes();
  b.notes.reset();
  b.events.reset();
  b.items.reset();
}

std::vector<HiveBox::Damage> HiveDb::takeDamage() { return std::exchange(damageFound(), {}); }

bool HiveDb::isOpen() { return boxes().items && boxes().events && boxes().notes; }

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
  if (isOpen()) return HiveStatus::success();
  const auto documents = documentsDirectory();
  if (!documents) return HiveStatus::failure("the documents directory cannot be determined");
  const std::string directory = *documents + "/" + kDirectoryName;
  // Counted work-day rules end by the user's rest days, read from the key-value store (which
  // start-up opens before the boxes).
  EventTable::setRestDayLookup([](int weekday) {
    return SharedPref::box().get<bool>("calendar_break_day_of_week_" + std::to_string(weekday)).value_or(weekday >= 6);
  });
  const HiveStatus status = open(directory);
  if (!status.isOk()) {
    // The start-up ends the process on this (with a non-zero status and a message).
    g_critical("cannot open the record boxes in %s: %s", directory.c_str(), status.message().c_str());
  }
  return status;
}

}  // namespace moravin
