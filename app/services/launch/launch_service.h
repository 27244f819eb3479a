// Fetches the cloud configuration at every start of the main window and sends the two
// usage reports: a first-install report until one has been sent, and a start report
// once per main-window controller. Holds the received switch for automatic line ids.
// Permanent service with no start hook; the main window triggers its work. UI thread
// (autoIdEnabled() also from any thread).
//
//   Registry::instance().put(std::make_unique<LaunchService>(), /*permanent=*/true);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/launch/model/activity.h"
#include "services/launch/model/notification.h"
#include "utils/date_util/clock.h"

namespace moravin {

class LaunchService final : public Controller, public Registered<LaunchService> {
 public:
  static constexpr const char* kInstalled = "installed";                                 // boolean, false
  static constexpr const char* kLastSendStartTimestamp = "last_send_start_timestamp";  // seconds, 0

  // `clock` outlives the service.
  explicit LaunchService(const Clock& clock = Clock::system());

  // The last received configuration switch; nothing until the first good reply of the run.
  [[nodiscard]] const std::optional<Activity>& activity() const { return activity_; }
  [[nodiscard]] const std::optional<Notification>& notification() const { return notification_; }
  // Whether new lines get an id and a timestamp: true until a reply says false. Safe
  // from any thread (the line-markup writer may run on a worker).
  [[nodiscard]] static bool autoIdEnabled();

  [[nodiscard]] bool isInstalled() const;
  void setInstalled(bool installed);
  [[nodiscard]] std::int64_t lastSendStartTimestamp() const;
  void setLastSendStartTimestamp(std::int64_t seconds);

  // GET update host + "api/updateinfo/phone/linux"; a good reply replaces activity().
  // `onDone` runs when the request is over, whatever its outcome.
  void getCloudConfig(std::function<void()> onDone = nullptr);
  // The first-install report when "installed" is not true; "installed" turns true once
  // the request is over, whatever its outcome.
  void sendInstallStat(std::function<void()> onDone = nullptr);
  // The start report; stores its time when the request is over.
  void sendStartStat(std::function<void()> onDone = nullptr);

 protected:
  void onClose() override;

 private:
  // "velduna/<version>/<language>/<system>/" with each segment encoded as a component.
  [[nodiscard]] static std::string reportPath(const std::string& version, const std::string& language,
                                              const std::string& system);
  void setActivity(Activity activity);

  const Clock& clock_;
  std::optional<Activity> activity_;
  std::optional<Notification> notification_;
};

}  // namespace moravin
