// The notes tab's masonry for one width: the cards in list order, each into the shortest
// column (the leftmost of equals). A card's place depends only on the cards before it, so
// the cards can be placed a few at a time — the first screen at once, the rest later —
// and no placed card ever moves. Cards come from a cache, which is swept once all are
// placed. UI thread.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "modules/note/views/note_item.h"
#include "modules/note/views/note_item_cache.h"

namespace moravin {

class NoteMasonry final {
 public:
  static constexpr double kPadX = 15;       // design units, left and right
  static constexpr double kPadY = 10;       // design units, top and bottom
  static constexpr double kCardMargin = 5;  // design units around each card

  struct Placed {
    std::shared_ptr<NoteTable> note;
    std::shared_ptr<const NoteItem> item;
    double x = 0;
    double y = 0;
  };
  using Notes = std::vector<std::shared_ptr<NoteTable>>;

  NoteMasonry(Notes notes, double width, int columns, std::shared_ptr<const NoteItem::Style> style);

  // Places cards until every column reaches `bottom` (px) or all are placed.
  void placeUntil(double bottom, NoteItemCache& cache);
  // Places up to `count` more cards.
  void placeMore(std::size_t count, NoteItemCache& cache);
  [[nodiscard]] bool done() const { return placed_.size() == notes_.size(); }

  [[nodiscard]] double width() const { return width_; }
  [[nodiscard]] const std::vector<Placed>& placed() const { return placed_; }
  // The height the placed cards need, with the bottom padding.
  [[nodiscard]] double height() const;

 private:
  void placeNext(NoteItemCache& cache);
  // Once all are placed, the cache keeps only their cards.
  void finish(NoteItemCache& cache);

  Notes notes_;
  double width_ = 0;
  std::shared_ptr<const NoteItem::Style> style_;
  double columnWidth_ = 0;
  double cardWidth_ = 0;
  std::vector<double> bottoms_;
  std::vector<Placed> placed_;
  bool swept_ = false;
};

}  // namespace moravin
