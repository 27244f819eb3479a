/*
 * Sends the launch-time GET requests and turns their outcomes into state. Each request method
 * gathers fresh LaunchValues, fills RequestOptions and hands them to BaseClient::request; results
 * arrive later in callbacks. A configuration reply passes through the models' fromJson into
 * activity_ and notification_, with the id switch copied to a process-wide atomic. The two reports
 * store their outcome in SharedPref instead.
 */
#include "services/launch/launch_service.h"

#include <glib.h>

#include <atomic>
#include <string>

#include "net/http/base_client.h"
#include "net/url_global.h"
#include "services/auth/auth_service.h"
#include "services/launch/launch_values.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/device_util/device_util.h"
#include "utils/logger.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kLaunchTopic = "launch";

// Mirrors LaunchService::activity() for readers on other threads.
std::atomic<bool> gAutoIdEnabled{true};

void logFailure(const char* operation, std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
  Logger::debug(kLaunchTopic, "{} Failed: result:{}, errorid:{}, errordesc:{}", operation, result, errorid, errordesc);
}

bool signedIn() {
  const AuthService* auth = AuthService::maybe();
  return auth != nullptr && auth->isSignedIn();
}

// The query both start-up reports carry: device, sign-in state, channel and time.
QueryParameters statQuery(const LaunchValues& v) {
  return {{"uid", v.deviceId}, {"login", signedIn() ? "true" : "false"}, {"tn", v.channel}, {"t", std::to_string(v.time)}};
}

}  // namespace

// The atomic is process-wide and keeps its value from an earlier service, so it is reset here to
// agree with the still empty activity_.
LaunchService::LaunchService(const Clock& clock) : clock_(clock) { gAutoIdEnabled = true; }

// Request callbacks use this, and each request takes its cancellable from lifetime(); a new
// request must do the same to be tied to the service's closing.
void LaunchService::onClose() { lifetime().clear(); }

bool LaunchService::autoIdEnabled() { return gAutoIdEnabled.load(); }

// Writes activity_ and its atomic copy together; changing activity_ alone would leave
// autoIdEnabled() answering with the old value.
void LaunchService::setActivity(Activity activity) {
  activity_ = activity;
  gAutoIdEnabled = Activity::autoIdEnabled(activity_);
}

bool LaunchService::isInstalled() const { return SharedPref::box().getOr<bool>(kInstalled, false); }
void LaunchService::setInstalled(bool installed) { SharedPref::box().write(kInstalled, installed); }

std::int64_t LaunchService::lastSendStartTimestamp() const {
  return SharedPref::box().getOr<std::int64_t>(kLastSendStartTimestamp, 0);
}
void LaunchService::setLastSendStartTimestamp(std::int64_t seconds) {
  SharedPref::box().write(kLastSendStartTimestamp, seconds);
}

std::string LaunchService::reportPath(const std::string& version, const std::string& language,
                                      const std::string& system) {
  // The system name is outside text ("Debian GNU/Linux 12 (bookworm)"): encoded, so its
  // slash cannot add a path segment.
  return "velduna/" + UrlGlobal::encodeComponent(version) + "/" + UrlGlobal::encodeComponent(language) + "/" +
         UrlGlobal::encodeComponent(system) + "/";
}

void LaunchService::getCloudConfig(std::function<void()> onDone) {
  const LaunchValues v = LaunchValues::gather(clock_);
  RequestOptions<> options;
  options.queryParameters = {{"ver", v.version}, {"lang", v.language}, {"os", v.system},
                             {"uid", v.deviceId}, {"tn", v.channel},   {"t", std::to_string(v.time)}};
  options.onSuccess = [this](std::optional<Json> payload) {
    // A success without a payload becomes an empty object and so counts as a missing "activity":
    // the switch goes back to true, even after an earlier false.
    const Json config = payload.value_or(Json::object());
    if (!config.is_object()) {
      Logger::debug(kLaunchTopic, "getCloudConfig Failed: the configuration is not an object");
      return;
    }
    const auto activity = config.find("activity");
    const Json activityJson =
        activity != config.end() && !activity->is_null() ? *activity : Json::object();  // missing: defaults
    // A value that is present but unreadable, such as {"enableeditautoid": 0}, lands in the else
    // branch; the notification below is still tried.
    if (auto parsed = Activity::fromJson(activityJson)) {
      setActivity(*parsed);
    } else {
      Logger::debug(kLaunchTopic, "getCloudConfig Failed: \"activity\" does not read; the previous one stays");
    }
    // Unlike activity, a missing or null notification is not reset to defaults: the previous one
    // stays.
    if (const auto n = config.find("notification"); n != config.end() && n->is_object()) {
      if (auto parsed = Notification::fromJson(*n)) notification_ = *parsed;
    }
  };
  options.onError = [](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    logFailure("getCloudConfig", result, errorid, errordesc);
  };
  options.onComplete = std::move(onDone);
  options.cancellable = lifetime().cancellable();
  BaseClient::request(UrlGlobal::getApiUpdateHost() + "api/updateinfo/phone/" + DeviceUtil::getPlatformLowerCase(),
                      RequestType::get, std::move(options));
}

void LaunchService::sendInstallStat(std::function<void()> onDone) {
  // Here onDone runs before the method returns; when a report is sent it runs from the completion
  // callback, so callers must cope with both orders.
  if (isInstalled()) {
    if (onDone) onDone();
    return;
  }
  const LaunchValues v = LaunchValues::gather(clock_);
  RequestOptions<> options;
  options.queryParameters = statQuery(v);
  // Whatever the outcome: a report that reached the service once is not repeated.
  options.onComplete = [this, onDone = std::move(onDone)] {
    // Stored before onDone, so the caller's callback already finds isInstalled() true.
    setInstalled(true);
    if (onDone) onDone();
  };
  options.cancellable = lifetime().cancellable();
  BaseClient::request(UrlGlobal::getInstallStatHost() + reportPath(v.version, v.language, v.system), RequestType::get,
                      std::move(options));
}

void LaunchService::sendStartStat(std::function<void()> onDone) {
  const LaunchValues v = LaunchValues::gather(clock_);
  RequestOptions<> options;
  options.queryParameters = statQuery(v);
  // Keeps the time the report carried as "t", not the time of completion: gathered at 1000 and
  // finished at 1007, it stores 1000.
  options.onComplete = [this, time = v.time, onDone = std::move(onDone)] {
    setLastSendStartTimestamp(time);
    if (onDone) onDone();
  };
  options.cancellable = lifetime().cancellable();
  BaseClient::request(UrlGlobal::getStartStatHost() + reportPath(v.version, v.language, v.system), RequestType::get,
                      std::move(options));
}

}  // namespace moravin
