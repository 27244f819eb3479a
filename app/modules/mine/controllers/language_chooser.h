// The interface languages the language pages offer and what choosing one does: the
// language is stored and switched, then the week's first day is put back to the custom
// of the language now in use (Sunday for "usa" and "kor", Monday otherwise), on every
// choice, also of the language already shown. No GTK. UI thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class CalendarConfigService;
class LanguageService;

class LanguageChooser final {
 public:
  struct Choice {
    const char* labelKey;
    const char* code;  // stored under "current_language"; "" follows the desktop
  };
  static constexpr std::array<Choice, 5> kChoices{{{"auto", ""},
                                                   {"english", "en"},
                                                   {"chineseSimplified", "zh_CN"},
                                                   {"chineseTraditional", "zh_TW"},
                                                   {"korean", "ko"}}};

  LanguageChooser() = delete;

  // The position of the first choice whose code is `storedCode`; none for a code
  // outside the list.
  [[nodiscard]] static std::optional<std::size_t> selectedIndex(std::string_view storedCode);
  // Stores and switches to `code`, then resets the first weekday.
  static void choose(LanguageService& language, CalendarConfigService& config, const std::string& code);
};

}  // namespace moravin
