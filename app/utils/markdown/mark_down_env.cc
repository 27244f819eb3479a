/*
 * Keeps one process-wide environment and supplies the stand-alone colour, random and log functions
 * it starts with. It is built on first use, and installing another assigns over the same object,
 * so pointers taken earlier stay valid and see the new functions. That assignment takes no lock,
 * so it must come before other threads read.
 */
#include "utils/markdown/mark_down_env.h"

#include <glib.h>

#include <random>
#include <utility>

#include <fmt/format.h>

namespace moravin {
namespace {

MarkDownEnv& globalEnv() {
  static MarkDownEnv env;
  return env;
}

}  // namespace

const MarkDownEnv& MarkDownEnv::global() { return globalEnv(); }

void MarkDownEnv::install(MarkDownEnv env) {
  // Gaps are filled from fresh defaults, not the current global, so a second install keeps nothing
  // of the first.
  const MarkDownEnv defaults;
  if (env.clock == nullptr) env.clock = defaults.clock;
  if (!env.randomDigits) env.randomDigits = defaults.randomDigits;
  if (!env.autoIdEnabled) env.autoIdEnabled = defaults.autoIdEnabled;
  if (!env.string2Color) env.string2Color = defaults.string2Color;
  if (!env.color2String) env.color2String = defaults.color2String;
  if (!env.disableColor) env.disableColor = defaults.disableColor;
  if (!env.debugLog) env.debugLog = defaults.debugLog;
  globalEnv() = std::move(env);
}

std::uint32_t MarkDownEnv::defaultString2Color(std::string_view text) {
  if (text.empty()) return 0;
  if (text.front() == '#') text.remove_prefix(1);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  // More than 16 digits cannot be a 64-bit value: unreadable, as is any non-hex text.
  constexpr std::size_t kMaxDigits = 16;
  bool readable = !text.empty() && text.size() <= kMaxDigits;
  std::uint64_t value = 0;
  for (std::size_t i = 0; readable && i < text.size(); ++i) {
    const int digit = g_ascii_xdigit_value(text[i]);
    if (digit < 0) readable = false;
    value = value * 16 + static_cast<std::uint64_t>(digit < 0 ? 0 : digit);
  }
  // Drops digits gathered before the bad one: "12G" becomes 0 here and ends as opaque black,
  // 0xFF000000.
  if (!readable) value = 0;
  // Six digits (or an unreadable text, read as 0) are made opaque; eight carry their alpha.
  if ((!readable || text.size() < 8) && value < 0xFF000000u) value += 0xFF000000u;
  return static_cast<std::uint32_t>(value);
}

std::string MarkDownEnv::defaultColor2String(std::uint32_t argb) { return fmt::format("{:06X}", argb & 0xFFFFFFu); }

int MarkDownEnv::defaultRandomDigits() {
  // One engine per thread, so concurrent calls need no lock.
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>{0, 999}(engine);
}

void MarkDownEnv::defaultDebugLog(std::string_view message) {
  // The length is passed because a string_view need not end in a null character.
  g_debug("%.*s", static_cast<int>(message.size()), message.data());
}

}  // namespace moravin
