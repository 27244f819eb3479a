// The process-wide engine object and the lock that serialises every exported call.
// Created during the library's static initialisation; never destroyed.
#pragma once

#include <mutex>

#include "engine/calendar_logic.h"

// The one engine object; null only if its creation failed.
extern CCalendarLogic* g_pCalendarLogic;

// Held by every exported function for its whole call: the application calls the
// engine from its UI thread and from a background worker.
[[nodiscard]] std::mutex& ZqcEngineMutex();
