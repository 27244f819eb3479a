// Record adapter of day items (type id 1): fields 0-12 in index order, 13-15 (the base of an unsent edit) and 16-17 (an unanswered upload) when held.
#pragma once

#include "services/calendar/usermodel/item_table.h"
#include "storage/hive_db/hive_adapter.h"

namespace moravin {

class ItemTableAdapter final : public RecordAdapter<ItemTable> {
 public:
  static constexpr uint8_t kTypeId = 1;
  static constexpr uint8_t kFieldCount = 13;

  [[nodiscard]] uint8_t typeId() const override { return kTypeId; }
  void write(BinaryWriter& writer, const ItemTable& item) const override;
  // it_id, u_id, pj_id, it_stime default to 0 and it_mtime to false; the rest stay absent.
  [[nodiscard]] std::shared_ptr<ItemTable> read(BinaryReader& reader, std::string& error) const override;
};

}  // namespace moravin
