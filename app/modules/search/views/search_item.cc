/*
 * Maps a day item to the text, colour and date line of its card; the date flag and the date text
 * both come from the same reading of the item's id, so they agree.
 */
#include "modules/search/views/search_item.h"

#include "modules/search/controllers/search_controller.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

SearchItem::SearchItem(std::string query, std::shared_ptr<ItemTable> item, std::function<void()> onTap)
    : SearchCard(std::move(query), std::move(onTap)), item_(std::move(item)) {}

SearchCard::Content SearchItem::content() const {
  Content c{.body = item_->it_content.value_or("")};
  c.hasDate = SearchController::dateOf(item_->it_unique_id.value_or("")).has_value();
  const std::string bg = item_->it_bgcolor.value_or("");
  // A missing or empty colour leaves cardColor at its default.
  if (!bg.empty()) c.cardColor = ZQColors::string2BgColor(bg);
  return c;
}

std::optional<std::string> SearchItem::date() const {
  // Returns a text exactly when content() set hasDate for the same id.
  const auto day = SearchController::dateOf(item_->it_unique_id.value_or(""));
  if (!day) return std::nullopt;
  return DateFormatter::formatSkeleton("yMMMd", LanguageService::getInstance().getLocale(), *day);
}

}  // namespace moravin
