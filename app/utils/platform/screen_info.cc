/*
 * Asks the plug-in for monitors and decodes its answer field by field into Screen values. Both
 * queries share decodeScreen(), which accepts a screen whole or not at all and logs a rejected
 * one; the main-screen query then gives none, while the list query goes on with the next entry.
 */
#include "utils/platform/screen_info.h"

#include <cstdint>
#include <limits>

#include "utils/platform/platform_call.h"

namespace moravin {

namespace {

constexpr const char* kScreenInfoChannel = "moravin/screen_info";

// Accepts only the integer type: a real such as 1920.0 gives none, as does a number that int
// cannot hold.
std::optional<int> intField(const embedder::Value& rect, const char* key) {
  const embedder::Value& v = rect[key];
  if (v.type() != embedder::Value::Type::integer) return std::nullopt;
  const std::int64_t i = v.asInt();
  // Checked before the cast, which would otherwise change a value such as 2147483648.
  if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(i);
}

std::optional<ScreenRect> decodeRect(const embedder::Value& v) {
  auto x = intField(v, "x"), y = intField(v, "y"), w = intField(v, "width"), h = intField(v, "height");
  if (!x || !y || !w || !h) return std::nullopt;
  return ScreenRect{*x, *y, *w, *h};
}

std::optional<Screen> decodeScreen(const embedder::Value& v, const char* method) {
  const auto frame = decodeRect(v["frame"]);
  const auto visible = decodeRect(v["visibleFrame"]);
  const embedder::Value& scale = v["scaleFactor"];
  // A whole scale such as 2 may arrive as an integer, so both number types pass.
  const bool scaleIsNumber =
      scale.type() == embedder::Value::Type::real || scale.type() == embedder::Value::Type::integer;
  if (!frame || !visible || !scaleIsNumber) {
    PlatformCall::logUnexpected(kScreenInfoChannel, method, "not a screen");
    return std::nullopt;
  }
  return Screen{*frame, *visible, scale.asDouble()};
}

}  // namespace

std::optional<Screen> ScreenInfo::getMainScreen() {
  const std::optional<embedder::Value> answer = PlatformCall::invoke(kScreenInfoChannel, "getMainScreen");
  if (!answer || answer->isNull()) return std::nullopt;  // failed, or no monitor at all
  return decodeScreen(*answer, "getMainScreen");
}

std::vector<Screen> ScreenInfo::getScreenList() {
  const std::optional<embedder::Value> answer = PlatformCall::invoke(kScreenInfoChannel, "getScreenList");
  std::vector<Screen> screens;
  if (!answer) return screens;
  if (answer->type() != embedder::Value::Type::list) {
    PlatformCall::logUnexpected(kScreenInfoChannel, "getScreenList", "not a list");
    return screens;
  }
  for (const embedder::Value& entry : answer->asList()) {
    if (auto screen = decodeScreen(entry, "getScreenList")) screens.push_back(*screen);
  }
  return screens;
}

}  // namespace moravin
