// The cloud configuration's "activity" object: the switch that lets the line-markup
// writer give new lines an id and a timestamp. A value type; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace moravin {

struct Activity {
  bool enableeditautoid = true;  // absent or null: true; only an explicit false turns ids off

  // From the reply's "activity" map. Nothing (the caller keeps its previous Activity)
  // when `json` is not an object or "enableeditautoid" is neither boolean nor null.
  [[nodiscard]] static std::optional<Activity> fromJson(const nlohmann::ordered_json& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // The writer's rule: ids are written unless a received configuration says false.
  [[nodiscard]] static bool autoIdEnabled(const std::optional<Activity>& activity) {
    return !activity || activity->enableeditautoid;
  }
};

}  // namespace moravin
