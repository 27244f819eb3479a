// What the line markup needs from the rest of the application: the clock and random
// digits of new line ids, the cloud switch for automatic ids, the colour text forms and
// the "disable" colour of the theme, and the debug log. Defaults stand alone; the app
// installs its own once at start-up (install() before any worker runs), tests pass one
// explicitly. The functions must be safe to call from any thread that parses lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "utils/date_util/clock.h"

namespace moravin {

struct MarkDownEnv {
  // Local time for ids, UTC seconds for timestamps. Must outlive every user of the env.
  const Clock* clock = &Clock::system();
  // A uniformly random integer 0..999 for the last three digits of a line id.
  std::function<int()> randomDigits = &MarkDownEnv::defaultRandomDigits;
  // The cloud configuration's "enableeditautoid"; true while no configuration arrived.
  std::function<bool()> autoIdEnabled = [] { return true; };
  // Colour text to ARGB and ARGB to six upper-case hex digits (the theme's conversions).
  std::function<std::uint32_t(std::string_view)> string2Color = &MarkDownEnv::defaultString2Color;
  std::function<std::string(std::uint32_t)> color2String = &MarkDownEnv::defaultColor2String;
  // The named colour "disable" of the current theme (ARGB).
  std::function<std::uint32_t()> disableColor = [] { return kDefaultDisableColor; };
  // Receives "MarkDown parse failed: ..." lines.
  std::function<void(std::string_view)> debugLog = &MarkDownEnv::defaultDebugLog;

  // The light theme's "disable" colour, used until the theme's own is installed.
  static constexpr std::uint32_t kDefaultDisableColor = 0xFF8797AB;

  // The env that models and whole-text operations use when none is passed.
  [[nodiscard]] static const MarkDownEnv& global();
  // Replaces the global env; empty functions and a null clock keep their defaults.
  // Call on the UI thread before any background worker parses lines.
  static void install(MarkDownEnv env);

  // Empty text: transparent black. Otherwise one leading "#" and then a leading "0x" are
  // dropped and the rest read as hexadecimal (0 when it is not). Fewer than eight digits
  // become opaque; eight digits keep the alpha they carry.
  [[nodiscard]] static std::uint32_t defaultString2Color(std::string_view text);
  // Six upper-case hex digits of red, green and blue; the alpha is not written.
  [[nodiscard]] static std::string defaultColor2String(std::uint32_t argb);
  [[nodiscard]] static int defaultRandomDigits();
  static void defaultDebugLog(std::string_view message);
};

}  // namespace moravin
