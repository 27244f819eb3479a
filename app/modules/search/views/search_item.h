// The card of a found day item: the day's text with the query marked, on the day's colour
// (its shadow that colour at 20 %) or on "cardBg"; below it the date in the interface
// locale's "yMMMd". An id without a readable date shows no date line. UI thread.
#pragma once

#include <memory>

#include "modules/search/views/search_card.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class SearchItem final : public SearchCard {
 public:
  SearchItem(std::string query, std::shared_ptr<ItemTable> item, std::function<void()> onTap);

  [[nodiscard]] const std::shared_ptr<ItemTable>& item() const { return item_; }

 protected:
  [[nodiscard]] Content content() const override;
  [[nodiscard]] std::optional<std::string> date() const override;

 private:
  std::shared_ptr<ItemTable> item_;
};

}  // namespace moravin
