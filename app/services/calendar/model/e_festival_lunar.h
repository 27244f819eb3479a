// The lunar festivals as the engine codes them; none (0) for a day without one. Pure
// values.
#pragma once

#include "services/calendar/model/enum_value.h"

namespace moravin {

enum class EFestivalLunar : int {
  none = 0,
  chunjie = 20000,
  yuanxiao = 20001,
  duanwu = 20002,
  qixi = 20003,
  guijie = 20004,
  zhongqiu = 20005,
  chongyang = 20006,
  laba = 20007,
  chsXiaonian = 20008,
  chuxi = 20009,
  korL0408 = 20010,
};

template <>
[[nodiscard]] inline std::optional<EFestivalLunar> getByValue<EFestivalLunar>(int value) {
  if (value == 0 || (value >= 20000 && value <= 20010)) return static_cast<EFestivalLunar>(value);
  return std::nullopt;
}

}  // namespace moravin
