// Opens a web address in the desktop's default browser. Only http and https addresses
// are handed to the desktop; anything else (file:, javascript:, custom schemes) is
// refused. UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

typedef struct _GtkWindow GtkWindow;

namespace moravin {

// Hands `uri` to the desktop; returns false with `error` set when it could not.
using UrlOpener = std::function<bool(const std::string& uri, std::string& error)>;

// True for an absolute http or https address with a host and no control characters or
// blanks.
[[nodiscard]] bool isLaunchableUrl(std::string_view url);

// Opens `url` when isLaunchableUrl() holds, through `opener` or, without one, the
// desktop (gtk_show_uri_on_window on `parent`, else g_app_info_launch_default_for_uri).
// On refusal or failure `onFailure` (the caller's error toast, worded in the interface's
// language) gets the address, and the failure is logged. Returns whether it opened.
bool launchURL(const std::string& url, const std::function<void(const std::string& url)>& onFailure = nullptr,
               const UrlOpener& opener = nullptr, GtkWindow* parent = nullptr);

}  // namespace moravin
