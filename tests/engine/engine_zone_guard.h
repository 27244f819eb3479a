// Test helper: fixes the engine's time-zone offset for one scope and restores
// the previous value afterwards.
#pragma once

#include <cstdint>

#include "engine/calendar_platform_api.h"

class EngineZoneGuard {
 public:
  explicit EngineZoneGuard(int32_t hours) : saved_(g_mac_timezone) { g_mac_timezone = hours; }
  ~EngineZoneGuard() { g_mac_timezone = saved_; }
  EngineZoneGuard(const EngineZoneGuard&) = delete;
  EngineZoneGuard& operator=(const EngineZoneGuard&) = delete;

 private:
  int32_t saved_;
};
