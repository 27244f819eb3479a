#include "modules/home/views/zidevivira/grid_text_layout_cache.h"

#include <cstdint>
#include <cstring>

namespace moravin {

namespace {

// The key is the inputs written out byte for byte, texts with their lengths, so two
// different inputs never share one. The style's colour is left out: the runs bring theirs.
class KeyWriter {
 public:
  template <typename T>
  void put(const T& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key_.append(bytes, sizeof(T));
  }
  void put(const std::string& text) {
    put(static_cast<std::uint64_t>(text.size()));
    key_ += text;
  }
  template <typename T>
  void put(const std::optional<T>& value) {
    put(value.has_value());
    if (value) put(*value);
  }
  std::string take() { return std::move(key_); }

 private:
  std::string key_;
};

std::string keyOf(const std::vector<GridTextLayout::Run>& runs, const TextStyle& style, const GridTextLayout::Box& box,
                  GridTextLayout::Icon icon) {
  KeyWriter w;
  w.put(static_cast<std::uint64_t>(runs.size()));
  for (const GridTextLayout::Run& run : runs) {
    w.put(run.iconSlot);
    w.put(run.text);
    w.put(run.color.value());
    w.put(run.lineThrough);
    w.put(run.decorationColor ? std::optional<std::uint32_t>(run.decorationColor->value()) : std::nullopt);
  }
  w.put(style.fontFamily);
  w.put(style.fontSize);
  w.put(style.fontWeight);
  w.put(style.height);
  w.put(style.letterSpacing);
  w.put(box.width);
  w.put(box.wrap);
  w.put(box.maxLines);
  w.put(box.ellipsize);
  w.put(box.center);
  w.put(icon.width);
  w.put(icon.height);
  return w.take();
}

}  // namespace

std::shared_ptr<const GridTextLayout> GridTextLayoutCache::get(const std::vector<GridTextLayout::Run>& runs,
                                                               const TextStyle& style, const GridTextLayout::Box& box,
                                                               GridTextLayout::Icon icon) {
  std::string key = keyOf(runs, style, box, icon);
  if (auto it = layouts_.find(key); it != layouts_.end()) return it->second;
  auto layout = std::make_shared<const GridTextLayout>(GridTextLayout::sharedContext(), runs, style, box, icon);
  if (layouts_.size() >= kMaxLayouts) {
    // Layouts that no cell holds any more (those of an earlier width) go first.
    std::erase_if(layouts_, [](const auto& entry) { return entry.second.use_count() == 1; });
    if (layouts_.size() >= kMaxLayouts) layouts_.clear();
  }
  layouts_.emplace(std::move(key), layout);
  return layout;
}

}  // namespace moravin
