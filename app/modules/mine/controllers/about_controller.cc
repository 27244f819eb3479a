/*
 * Gathers what the About page shows and decides when its diagnostic view opens. Device facts are
 * read in onInit; the contact record comes later through getContract, whose reply is stored and
 * announced with update(), and contactEmail gives the built-in address until then. tapVersion
 * counts quick taps, and pageCacheText turns the calendar page at the current offset into JSON.
 */
#include "modules/mine/controllers/about_controller.h"

#include <glib.h>

#include "init/app_identity.h"
#include "modules/home/controllers/home_controller.h"
#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/calendar/calendar_service.h"
#include "utils/device_util/device_util.h"
#include "utils/logger.h"

namespace moravin {
namespace {
constexpr const char* kTopic = "about";
}

AboutController::AboutController() : AboutController(Options()) {}

AboutController::AboutController(Options options) : options_(std::move(options)) {
  if (options_.clock == nullptr) options_.clock = &Clock::system();
  if (!options_.pageOffset) {
    // Looked up at each call, so the offset is the one the home tab has at that moment.
    options_.pageOffset = [] {
      const HomeController* home = HomeController::maybe();
      return home != nullptr ? home->pageOffset() : 0;
    };
  }
}

void AboutController::onInit() {
  systemVersion_ = DeviceUtil::getSystemVersion();
  deviceBrand_ = DeviceUtil::getAndriodBrand();
}

void AboutController::onClose() { *alive_ = false; }

std::string AboutController::contactEmail() const {
  if (contract_ && contract_->email && !contract_->email->empty()) return *contract_->email;
  return kSupportEmail;
}

bool AboutController::showSystemVersion() const {
  // An unknown brand keeps the row; a known one is matched in any ASCII case, anywhere in the
  // name.
  if (!deviceBrand_) return true;
  gchar* lower = g_ascii_strdown(deviceBrand_->c_str(), -1);
  const bool huawei = std::string(lower).find("huawei") != std::string::npos;
  g_free(lower);
  return !huawei;
}

void AboutController::getContract(std::function<void()> done) {
  if (LanguageService::getInstance().getZQLanguageCode() != "chs") {
    if (done) done();
    return;
  }
  // A reply can come after onClose, so the callback shares the flag and checks it before it
  // touches this controller.
  auto alive = alive_;
  RequestOptions<> options;
  options.onSuccess = [this, alive](std::optional<nlohmann::ordered_json> data) {
    if (!*alive) return;
    contract_ = Contract::fromJson(data.value_or(nlohmann::ordered_json::object()));
    update();
  };
  options.onError = [](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    Logger::info(kTopic, "getContract Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, errordesc);
  };
  options.onComplete = std::move(done);
  BaseClient::request(UrlGlobal::getApiUpdateHost() + "api/contantus", RequestType::get, std::move(options));
}

bool AboutController::tapVersion() {
  const std::int64_t now = options_.clock->now().microsecondsSinceEpoch();
  // A gap of exactly one second still counts: taps at 0, 1, 2, 3 and 4 s reach 5 and return true,
  // while a next one at 5.1 s starts again at 1.
  if (!lastTapMicros_ || now - *lastTapMicros_ > kTapGapMicros) {
    tapCount_ = 1;
  } else {
    ++tapCount_;
  }
  lastTapMicros_ = now;
  return tapCount_ >= kTapsToShow;
}

std::string AboutController::pageCacheText() const {
  CalendarService* calendar = CalendarService::maybe();
  if (calendar == nullptr) return "";
  const int offset = options_.pageOffset();
  const std::optional<CalendarPageCache> page = calendar->buildPage(offset);
  if (!page) return "";
  return page->toTestJson(*options_.clock).dump();
}

}  // namespace moravin
