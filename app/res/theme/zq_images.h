// The image table: image keys to asset files under "assets/images/", one base name per key
// (a second one would be the dark-mode picture), and the asset bundle's location on disk.
// Pictures are built by ZQImageLoader. UI thread.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moravin {

enum class ImageFormat { png, jpg, gif, webp, svg };

class ZQImages final {
 public:
  struct Entry {
    std::string_view key;
    std::vector<std::string_view> baseNames;  // [light (and dark)] or [light, dark]
  };

  ZQImages() = delete;

  [[nodiscard]] static std::string_view extension(ImageFormat format);
  [[nodiscard]] static std::span<const Entry> entries();

  // "assets/images/<base name>.<extension>", the dark picture in dark mode when the key has
  // one; the empty text for an unknown key.
  [[nodiscard]] static std::string getImgPath(std::string_view key, ImageFormat format = ImageFormat::png);
  [[nodiscard]] static std::string getImgPath(std::string_view key, ImageFormat format, bool dark);

  // The directory the asset paths are relative to: <program dir>/data unless set.
  [[nodiscard]] static std::filesystem::path assetRoot();
  static void setAssetRoot(std::filesystem::path root);
  // An asset path on disk; empty for an empty path or one that leaves the bundle.
  [[nodiscard]] static std::filesystem::path resolve(std::string_view assetPath);
};

}  // namespace moravin
