/*
 * Sends the running version, language and device values to the update address and turns the reply
 * into one decision: announce an offer or stay quiet. The constructor fills every unset option
 * except the presenter, so later code calls quit, openUrl and errorToast without testing them.
 * checkUpgrade() passes the offer to the presenter, while onCancel() and onUpgrade() act on the
 * UpgradeInfo they are given.
 */
#include "services/launch/auto_upgrade_service.h"

#include <gio/gio.h>

#include "net/http/base_client.h"
#include "net/package_info.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/launch/launch_values.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/launch_url.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTopic = "upgrade";

}  // namespace

AutoUpgradeService::AutoUpgradeService() : AutoUpgradeService(Options()) {}

AutoUpgradeService::AutoUpgradeService(Options options) : options_(std::move(options)) {
  if (options_.clock == nullptr) options_.clock = &Clock::system();
  if (options_.runningBuild.empty()) options_.runningBuild = PackageInfo::buildNumber();
  if (!options_.quit) {
    options_.quit = [] {
      // Settings are flushed first because g_application_quit() ends the main loop, and no later
      // turn of it could write them.
      SharedPref::flush();
      if (GApplication* app = g_application_get_default()) g_application_quit(app);
    };
  }
  // Must be filled before openUrl: the default below copies this function into its capture, and a
  // copy of an empty one would throw when a link fails to open.
  if (!options_.errorToast) options_.errorToast = [](const std::string& message) { ToastUtil::error(message); };
  if (!options_.openUrl) {
    options_.openUrl = [toast = options_.errorToast](const std::string& url) {
      launchURL(url, [&toast](const std::string& failed) { toast(LanguageService::tr("cannotOpenLink", failed)); });
    };
  }
}

void AutoUpgradeService::onClose() { lifetime().clear(); }

std::int64_t AutoUpgradeService::runningBuild() const { return UpgradeInfo::parseBuild(options_.runningBuild); }

// The comparison is strict. With build 120 running, an offer of 121 is newer, while 120 or an
// absent build (0) is not.
bool AutoUpgradeService::isNewer(const UpgradeInfo& info) const { return runningBuild() < info.build.value_or(0); }

std::string AutoUpgradeService::dialogTitle(const UpgradeInfo& info) {
  return LanguageService::tr("foundNewVersion") + " : " + info.displayVersion.value_or("");
}

void AutoUpgradeService::checkUpgrade(void* context, std::function<void()> onDone) {
  const LaunchValues v = LaunchValues::gather(*options_.clock);
  RequestOptions<> options;
  options.queryParameters = {{"ver", v.version}, {"lang", v.language}, {"os", v.system},
                             {"cid", v.deviceId}, {"tn", v.channel},   {"t", std::to_string(v.time)}};
  options.onSuccess = [this, context](std::optional<Json> payload) {
    const Json vdata = payload.value_or(Json::object());
    const auto package = vdata.is_object() ? vdata.find("package") : vdata.end();
    // A missing payload, a missing "package" and a null one all become an empty object, which
    // leaves the verdict to UpgradeInfo::fromJson(). A payload of another type, such as an array,
    // also gives an empty object here but is turned away by the check below.
    const Json packageJson = vdata.is_object() && package != vdata.end() && !package->is_null() ? *package
                                                                                                 : Json::object();
    const auto info = UpgradeInfo::fromJson(packageJson);
    if (!vdata.is_object() || !info) {
      Logger::debug(kTopic, "checkUpgrade Failed: the update information does not read");
      return;
    }
    if (!isNewer(*info)) return;
    if (options_.presenter) {
      options_.presenter(*info, context);
    } else {
      Logger::info(kTopic, "an update is offered and nothing is set to announce it");
    }
  };
  options.onError = [](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    Logger::debug(kTopic, "checkUpgrade Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, errordesc);
  };
  options.onComplete = std::move(onDone);
  options.cancellable = lifetime().cancellable();
  BaseClient::request(UrlGlobal::getApiUpdateHost() + "api/update/linux", RequestType::get, std::move(options));
}

void AutoUpgradeService::onCancel(const UpgradeInfo& info) {
  if (info.force == 1) options_.quit();
}

void AutoUpgradeService::onUpgrade(const UpgradeInfo& info) {
  // Only a web page is opened: a download address of another scheme could start
  // anything the desktop associates with it.
  if (!info.url.empty() && isLaunchableUrl(info.url)) {
    options_.openUrl(info.url);
  } else {
    // An empty address ends here too; the toast then shows the prefix alone.
    options_.errorToast("Download url error: " + info.url);
  }
}

}  // namespace moravin
