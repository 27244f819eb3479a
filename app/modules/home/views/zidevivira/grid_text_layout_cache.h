// The text layouts of a month-grid page, shared by the cells that show the same text in
// the same way (a repeating event on many days and pages, a lunar day that comes back,
// one day number in two months): each such text is shaped and broken into lines once,
// then measured and drawn by every cell that has it. Keyed by everything that lays out or
// colours the text. Held by the tables one page shows one after another; the layouts are
// immutable and shared with the cells, which keep theirs when the cache forgets. Bounded,
// for tables laid out at many widths or pages: when full it forgets the layouts no cell
// holds, and everything if all are held. UI thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "modules/home/views/zidevivira/grid_text_layout.h"

namespace moravin {

class GridTextLayoutCache final {
 public:
  // A page's texts a few times over (42 cells with a caption, a second line and entries).
  static constexpr std::size_t kMaxLayouts = 1024;

  GridTextLayoutCache() = default;
  GridTextLayoutCache(const GridTextLayoutCache&) = delete;
  GridTextLayoutCache& operator=(const GridTextLayoutCache&) = delete;

  // The layout of these runs, made in the shared context on first use.
  [[nodiscard]] std::shared_ptr<const GridTextLayout> get(const std::vector<GridTextLayout::Run>& runs,
                                                          const TextStyle& style, const GridTextLayout::Box& box,
                                                          GridTextLayout::Icon icon);
  [[nodiscard]] std::size_t size() const { return layouts_.size(); }

 private:
  std::unordered_map<std::string, std::shared_ptr<const GridTextLayout>> layouts_;
};

}  // namespace moravin
