// Record adapter of notes (type id 3): fields 0-16 in index order, 17-22 (the base of an
// unsent edit) when held. A stored note is bound to its box and key.
#pragma once

#include "services/calendar/usermodel/note_table.h"
#include "storage/hive_db/hive_adapter.h"

namespace moravin {

class NoteTableAdapter final : public RecordAdapter<NoteTable> {
 public:
  static constexpr uint8_t kTypeId = 3;
  static constexpr uint8_t kFieldCount = 17;

  [[nodiscard]] uint8_t typeId() const override { return kTypeId; }
  [[nodiscard]] bool bindsToBox() const override { return true; }
  void write(BinaryWriter& writer, const NoteTable& note) const override;
  // nt_id, u_id, pj_id, nt_status, nt_type, nt_stime default to 0 and nt_mtime to false;
  // the texts stay absent when missing; nt_info is parsed.
  [[nodiscard]] std::shared_ptr<NoteTable> read(BinaryReader& reader, std::string& error) const override;
};

}  // namespace moravin
