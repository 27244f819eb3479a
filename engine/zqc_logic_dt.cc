#include "engine/zqc_logic_dt.h"

#include <new>

namespace {

CCalendarLogic* CreateEngine() noexcept {
  // Leaked on purpose: the object lives until the process ends, so no exported
  // call can ever meet a destroyed engine during exit.
  return new (std::nothrow) CCalendarLogic();
}

}  // namespace

CCalendarLogic* g_pCalendarLogic = CreateEngine();

std::mutex& ZqcEngineMutex() {
  static std::mutex* mutex = new std::mutex();  // never destroyed, like the engine
  return *mutex;
}
