/*
 * Serves cards from two maps: used_ holds those of the running layout, kept_ those of the one
 * before, and a card that still fits moves from kept_ to used_ until sweep() makes used_ the new
 * kept_.
 */
#include "modules/note/views/note_item_cache.h"

#include <utility>

namespace moravin {

std::shared_ptr<const NoteItem> NoteItemCache::get(const NoteTable& note, double width,
                                                   const std::shared_ptr<const NoteItem::Style>& style) {
  const std::string id = note.nt_unique_id.value_or("");
  if (const auto used = used_.find(id); used != used_.end() && used->second->shows(note, width, *style)) {
    return used->second;
  }
  std::shared_ptr<const NoteItem> card;
  if (const auto kept = kept_.find(id); kept != kept_.end()) {
    if (kept->second->shows(note, width, *style)) card = std::move(kept->second);
    // Erased in either case: the move above leaves a null pointer in the map, and a card that no
    // longer fits is stale.
    kept_.erase(kept);
  }
  if (!card) card = std::make_shared<const NoteItem>(note, width, style);
  used_[id] = card;
  return card;
}

void NoteItemCache::sweep() {
  kept_ = std::move(used_);
  used_.clear();
}

void NoteItemCache::clear() {
  kept_.clear();
  used_.clear();
}

}  // namespace moravin
