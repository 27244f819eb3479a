// Record adapter of events (type id 2): fields 0-12, then 15-19, then 13 and 14, then 20
// and 21 (an unanswered upload) when held. Reading assigns the fields in index order so
// the rule's end is computed from the start date.
#pragma once

#include "services/calendar/usermodel/event_table.h"
#include "storage/hive_db/hive_adapter.h"

namespace moravin {

class EventTableAdapter final : public RecordAdapter<EventTable> {
 public:
  static constexpr uint8_t kTypeId = 2;
  static constexpr uint8_t kFieldCount = 20;

  [[nodiscard]] uint8_t typeId() const override { return kTypeId; }
  void write(BinaryWriter& writer, const EventTable& event) const override;
  // ev_id, u_id, pj_id, ev_type, ev_stime default to 0 and ev_mtime to false; ev_status and
  // the texts stay absent when missing. The rule, reminder and extras are parsed.
  [[nodiscard]] std::shared_ptr<EventTable> read(BinaryReader& reader, std::string& error) const override;
};

}  // namespace moravin
