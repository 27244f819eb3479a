// What the markup editors (the two day editors and the note editor) share: the current
// sub-account's read-only state with its refusal toast, the line engine's hooks built on
// it, and following the settings while open (only the look follows: the open text stays).
// No GTK; UI thread.
#pragma once

#include "framework/controller.h"
#include "modules/editor/controllers/line_engine.h"

namespace moravin {

class LineEditorController : public Controller {
 public:
  // True while the current sub-account may only be read: nothing is written.
  [[nodiscard]] bool readonly() const;

 protected:
  LineEditorController() = default;

  // Shows the read-only toast.
  void warnReadonly() const;
  // True (after the toast) when an edit has to be refused as read-only.
  [[nodiscard]] bool refuseReadonly() const;
  // Read-only refusal, the completion tone, and the completed-last sort of the settings
  // (`sortWhenUnset` without them).
  [[nodiscard]] LineEngine::Hooks engineHooks(bool sortWhenUnset);
  // Whether completed lines go last: the setting, else `sortWhenUnset`.
  [[nodiscard]] static bool completeSort(bool sortWhenUnset);
  // From now on onSettingsChanged() runs on every settings change, until the controller
  // closes.
  void followSettings();
  virtual void onSettingsChanged() {}

  void onClose() override { lifetime().clear(); }
};

}  // namespace moravin
