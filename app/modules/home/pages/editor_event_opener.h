// The one way screens open an event, reminder or countdown editor: the page for the
// event's kind, given the editor's parameters, as a centred card (the day editor, the
// event list, search, the countdown and reminder tabs) or as a full-width sheet from the
// window's foot (the first day editor). A read-only sub-account gets a warning instead.
// UI thread.
#pragma once

#include <functional>
#include <string>

#include "framework/ui/dialog_host.h"
#include "services/calendar/usermodel/e_event_type.h"

namespace moravin {

struct EditorEventParams {
  std::string uniqueId;  // the event to edit; empty for a new one
  std::string date;      // "yyyy-MM-dd": the occurrence edited, the start of a new event
  std::string text;      // initial title as one markup line (its colour is taken)
  bool needSync = false;  // ask for an event sync after a save or deletion
  std::function<void(const std::string& uniqueId)> onSaved;    // after a save that stored
  std::function<void(const std::string& uniqueId)> onDeleted;  // after a deletion of a stored event
};

enum class EditorPresentation { card, bottomSheet };

class EditorEventOpener final {
 public:
  EditorEventOpener() = delete;

  static constexpr double kCardWidth = 380;   // times scaleFactor
  static constexpr double kCardHeight = 580;  // times scaleFactor
  static constexpr unsigned kCardBarrierArgb = 0x20000000;
  static constexpr unsigned kSheetBarrierArgb = 0x30000000;

  // Opens the editor of `kind`: normal the event page, reminder the reminder page,
  // countdown the countdown page. Neither the card nor the sheet closes on a click
  // outside; the page's close button (or Escape, as it), a save or a deletion closes it. Returns the dialog's
  // id, 0 when refused or when there is no window.
  static DialogHost::Id open(EEventType kind, EditorEventParams params,
                             EditorPresentation how = EditorPresentation::card);
};

}  // namespace moravin
