/*
 * Asks the picker plug-in for one image and reduces its answer to a non-empty path or nothing, so
 * a caller needs a single check.
 */
#include "utils/platform/file_selector.h"

#include "utils/platform/platform_call.h"

namespace moravin {

namespace {
constexpr const char* kFileSelectorChannel = "moravin/file_selector";
}

std::optional<std::string> FileSelector::openImage(const std::string& title) const {
  embedder::Value::Map args;
  if (!title.empty()) args["title"] = title;
  const std::optional<embedder::Value> answer = PlatformCall::invoke(kFileSelectorChannel, "openImage", std::move(args));
  if (!answer || answer->isNull()) return std::nullopt;  // failed, or cancelled by the user
  if (!answer->isString()) {
    PlatformCall::logUnexpected(kFileSelectorChannel, "openImage", "not a path");
    return std::nullopt;
  }
  std::string path = answer->asString();
  // An empty path counts as no choice and, unlike a wrong type, is not logged.
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace moravin
