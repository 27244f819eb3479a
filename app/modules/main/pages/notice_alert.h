// The alert the start-up notices speak in: a title, a left-aligned wrapped paragraph
// and one confirm button that closes it. UI thread.
#pragma once

#include <string>

#include "framework/ui/dialog_host.h"

namespace moravin {

struct NoticeAlertOptions {
  // Only the button closes it (a click beside it does not), for what must be read.
  bool buttonOnly = false;
  // Break lines anywhere too: for text holding paths, which have no spaces to wrap at.
  bool breakAnywhere = false;
};

// Shows the alert over the window; 0 when no dialog host is up yet.
DialogHost::Id showNoticeAlert(const std::string& title, const std::string& body, NoticeAlertOptions options = {});

}  // namespace moravin
