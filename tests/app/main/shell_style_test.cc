// The shell's style sheet is accepted whole by GTK at every scale: one rejected rule
// would drop the shell's styling.
#include "main/shell_style.h"

#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/main.h>

#include <string>
#include <vector>

namespace moravin {
namespace {

TEST(ShellStyle, SheetParsesWithoutErrorsAtEveryScale) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  Gtk::Main::init_gtkmm_internals();
  for (const double scale : {1.0, 1.25, 2.0}) {
    auto provider = Gtk::CssProvider::create();
    std::vector<std::string> errors;
    provider->signal_parsing_error().connect(
        [&errors](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
          errors.push_back("line " + std::to_string(section->get_start_line() + 1) + ": " + error.what().raw());
        });
    try {
      provider->load_from_data(ShellStyle::css(scale));
    } catch (const Glib::Error& e) {
      errors.push_back(e.what().raw());
    }
    EXPECT_TRUE(errors.empty()) << "scale " << scale << ": " << (errors.empty() ? "" : errors.front());
  }
}

}  // namespace
}  // namespace moravin
