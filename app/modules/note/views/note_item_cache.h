// The notes tab's cards kept from one layout to the next, by note id: a reload after one
// note was saved lays out that card again and takes every other one as it was. A kept card
// serves only while it shows the same (text, colours, modification time, width, text
// size, theme, locale); it is replaced otherwise. Cards not asked for in a layout are
// forgotten after it. UI thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "modules/note/views/note_item.h"

namespace moravin {

class NoteItemCache final {
 public:
  NoteItemCache() = default;
  NoteItemCache(const NoteItemCache&) = delete;
  NoteItemCache& operator=(const NoteItemCache&) = delete;

  // The card of `note` at `width` in `style`, kept or made.
  [[nodiscard]] std::shared_ptr<const NoteItem> get(const NoteTable& note, double width,
                                                    const std::shared_ptr<const NoteItem::Style>& style);
  // Ends a layout: only the cards asked for since the last call stay.
  void sweep();
  void clear();
  [[nodiscard]] std::size_t size() const { return kept_.size() + used_.size(); }

 private:
  using Cards = std::unordered_map<std::string, std::shared_ptr<const NoteItem>>;
  Cards kept_;
  Cards used_;
};

}  // namespace moravin
