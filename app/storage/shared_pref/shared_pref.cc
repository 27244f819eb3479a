/*
 * Gives static, typed access to one process-wide PrefBox. init opens it under the documents
 * directory; getters read its memory, with a default for an absent or mistyped value, and setters
 * change that memory and leave the file to a save scheduled on the main loop. Such a save may
 * still be pending when the process ends, so the exit hooks flush the box.
 */
#include "storage/shared_pref/shared_pref.h"

#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>

namespace moravin {
namespace {

PrefBox* gBox = nullptr;  // never freed outside tests: exit handlers still flush it
std::function<void()>* gQuit = nullptr;

// GLib calls this from the main loop, not in signal context, so the flush may allocate and wait.
// It comes first because _exit skips the atexit handler.
gboolean onTerminationSignal(gpointer data) {
  SharedPref::flush();
  if (gQuit != nullptr && *gQuit) {
    (*gQuit)();
  } else {
    // The shell's convention for death by signal: SIGTERM, 15, gives 143.
    _exit(128 + GPOINTER_TO_INT(data));
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::filesystem::path SharedPref::documentsDir() { return DocumentsDir::path(); }

bool SharedPref::init(std::string& error) { return initAt(documentsDir(), error); }

bool SharedPref::initAt(const std::filesystem::path& documentsDir, std::string& error) {
  PrefBox& store = box();
  if (store.isOpen()) return true;
  if (documentsDir.empty()) {
    error = "the documents directory cannot be determined";
    return false;
  }
  return store.open(documentsDir / kDirName, kContainer, error);
}

PrefBox& SharedPref::box() {
  if (gBox == nullptr) gBox = new PrefBox();
  return *gBox;
}

bool SharedPref::flush() { return gBox == nullptr || gBox->flush(); }

// A later call just swaps the quit function; registering the hooks again would flush and quit once
// per registration.
void SharedPref::installExitHooks(std::function<void()> quit) {
  static bool installed = false;
  if (gQuit == nullptr) gQuit = new std::function<void()>();
  *gQuit = std::move(quit);
  if (installed) return;
  installed = true;
  std::atexit([] { SharedPref::flush(); });
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    g_unix_signal_add(sig, &onTerminationSignal, GINT_TO_POINTER(sig));
  }
}

void SharedPref::resetForTest() {
  if (gBox == nullptr) return;
  gBox->flush();
  delete gBox;
  gBox = nullptr;
}

std::string SharedPref::getCurrentLanguage() { return box().getOr<std::string>(kCurrentLanguage, ""); }

void SharedPref::setCurrentLanguage(const std::string& language) { box().write(kCurrentLanguage, language); }

std::string SharedPref::getCurrentThemeMode() { return box().getOr<std::string>(kThemeMode, "system"); }

void SharedPref::setCurrentThemeMode(const std::string& mode) { box().write(kThemeMode, mode); }

int SharedPref::getCurrentThemeColorMode() {
  constexpr int kFirst = 1;  // the theme colours are numbered 1..8
  constexpr int kLast = 8;
  const int mode = box().getOr<int>(kThemeColorMode, kFirst);
  // The setter stores any number unchecked, so the range is enforced here: 0 or 9 reads as 1.
  return (mode < kFirst || mode > kLast) ? kFirst : mode;
}

void SharedPref::setCurrentThemeColorMode(int mode) { box().write(kThemeColorMode, mode); }

double SharedPref::getThemeColorOpacity() {
  const double opacity = box().getOr<double>(kThemeColorOpacity, 1.0);
  // NaN would pass through clamp unchanged, hence the finite test; 1.7 reads as 1.0 and -0.2 as
  // 0.0.
  return std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
}

bool SharedPref::getThemeColorSolid() { return box().getOr<bool>(kThemeColorSolid, false); }

std::string SharedPref::getCurrentAccount() { return box().getOr<std::string>(kCurrentAccount, ""); }

void SharedPref::setCurrentAccount(const std::string& accountJson) { box().write(kCurrentAccount, accountJson); }

void SharedPref::setSpecialCountdown() { box().write(kSpecialCountdown, true); }

}  // namespace moravin
