/*
 * Packs cards into columns by tracking each column's lower edge in bottoms_. placeUntil() and
 * placeMore() both go through placeNext(), which takes the note at index placed_.size(), so either
 * can resume where the other stopped. Both end in finish(), which sweeps the cache once the last
 * card is in.
 */
#include "modules/note/views/note_masonry.h"

#include <algorithm>
#include <utility>

namespace moravin {

NoteMasonry::NoteMasonry(Notes notes, double width, int columns, std::shared_ptr<const NoteItem::Style> style)
    : notes_(std::move(notes)), width_(width), style_(std::move(style)) {
  const double u = style_->metrics.unit;
  // At least one column, for the division below and so that bottoms_ is never empty.
  columns = std::max(1, columns);
  // At unit 1, a width of 390 in two columns gives 180 per column and cards of 170.
  columnWidth_ = std::max(1.0, (width_ - 2 * kPadX * u) / columns);
  cardWidth_ = std::max(1.0, columnWidth_ - 2 * kCardMargin * u);
  bottoms_.assign(static_cast<std::size_t>(columns), kPadY * u);
  placed_.reserve(notes_.size());
}

void NoteMasonry::placeNext(NoteItemCache& cache) {
  const double u = style_->metrics.unit;
  // Callers check done() first; otherwise this index would run past the end.
  const auto& note = notes_[placed_.size()];
  // The shortest column takes the next card; min_element finds the leftmost of equals.
  const auto shortest = std::min_element(bottoms_.begin(), bottoms_.end());
  const auto column = static_cast<double>(shortest - bottoms_.begin());
  auto item = cache.get(*note, cardWidth_, style_);
  const double x = kPadX * u + column * columnWidth_ + kCardMargin * u;
  // At unit 1 a first card sits at 10 + 5 = 15; if 130 high, it moves the column's bottom to 150.
  const double y = *shortest + kCardMargin * u;
  *shortest = y + item->height() + kCardMargin * u;
  placed_.push_back(Placed{note, std::move(item), x, y});
}

void NoteMasonry::finish(NoteItemCache& cache) {
  // A second sweep would replace kept_ with the now empty used_ and lose every card, so swept_
  // lets it happen once.
  if (done() && !swept_) {
    cache.sweep();
    swept_ = true;
  }
}

void NoteMasonry::placeUntil(double bottom, NoteItemCache& cache) {
  while (!done() && *std::min_element(bottoms_.begin(), bottoms_.end()) < bottom) placeNext(cache);
  finish(cache);
}

void NoteMasonry::placeMore(std::size_t count, NoteItemCache& cache) {
  for (std::size_t i = 0; i < count && !done(); ++i) placeNext(cache);
  finish(cache);
}

double NoteMasonry::height() const {
  // Without cards this is just the two vertical paddings.
  return *std::max_element(bottoms_.begin(), bottoms_.end()) + kPadY * style_->metrics.unit;
}

}  // namespace moravin
