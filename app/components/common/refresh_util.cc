/*
 * Builds a fresh RefreshConfig per call, so a list can change its copy alone.
 */
#include "components/common/refresh_util.h"

#include "res/language/language_service.h"

namespace moravin {

RefreshConfig RefreshUtil::config() {
  RefreshConfig c;
  c.footer.loadingText = LanguageService::tr("loading");
  return c;
}

}  // namespace moravin
