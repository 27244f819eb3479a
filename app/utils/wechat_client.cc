/*
 * The base handle refuses each request at once, calling no listener.
 */
#include "utils/wechat_client.h"

namespace moravin {

bool WechatClient::sendAuth(const std::string&, const std::string&, bool) { return false; }

}  // namespace moravin
