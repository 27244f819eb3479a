// The three record boxes of the calendar data ("item_table", "event_table", "note_table"),
// opened once per run in "<documents dir>/Moravin" and kept open. UI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/calendar/usermodel/note_table.h"
#include "storage/hive_db/hive_registry.h"
#include "storage/hive_db/hive_status.h"
#include "storage/hive_db/record_box.h"

namespace moravin {

class HiveDb {
 public:
  static constexpr const char* kDirectoryName = "Moravin";
  static constexpr const char* kItemBox = "item_table";
  static constexpr const char* kEventBox = "event_table";
  static constexpr const char* kNoteBox = "note_table";

  // Opens the boxes in "<documents dir>/Moravin" unless they are open already, with events
  // reading the rest days of counted work-day rules from the key-value store (open it first).
  // The events, by far the largest box, are decoded on a thread of their own while the
  // start-up goes on (their rest days read here first); the box's first use, or
  // awaitOpen(), waits for them. A box that cannot be opened, or a documents directory
  // that cannot be determined, is logged and returned as an error here or by awaitOpen();
  // the start-up then ends the process.
  [[nodiscard]] static HiveStatus init();

  // Waits until every box opened by init() holds its records (the event box's settle).
  // An event box found unreadable is returned as an error, by this and every later call
  // and init(), until close(); the boxes are not freed, since the data services hold
  // them until the process ends. Success after open().
  [[nodiscard]] static HiveStatus awaitOpen();

  // Registers the three adapters and opens the boxes in `directory`, items, events, notes in
  // this order. When one fails, none stays open and the error is returned.
  [[nodiscard]] static HiveStatus open(const std::string& directory);

  // Closes and frees the boxes and forgets a failed open (the running program keeps them
  // open, also after a failure; tests reopen).
  static void close();

  // What the last open cut from damaged box files, handed out once: the next call gives
  // nothing until an open cuts again. Waits for the records as awaitOpen() does; nothing
  // when the open failed.
  [[nodiscard]] static std::vector<HiveBox::Damage> takeDamage();

  [[nodiscard]] static bool isOpen();

  // The opened boxes; nullptr before a successful open.
  [[nodiscard]] static RecordBox<ItemTable>* itemTable();
  [[nodiscard]] static RecordBox<EventTable>* eventTable();
  [[nodiscard]] static RecordBox<NoteTable>* noteTable();

  // The user's documents directory: the desktop's documents folder, else $HOME/Documents;
  // nullopt when neither can be determined.
  [[nodiscard]] static std::optional<std::string> documentsDirectory();

  // The adapters of the three record types (type ids 1, 2, 3).
  [[nodiscard]] static const HiveRegistry& registry();
};

}  // namespace moravin
