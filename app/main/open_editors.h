// Every editor that may hold typed text not yet stored: the day cards, the note editor and
// the event, reminder and countdown editors. Whatever takes their text away (a quit, the
// end of the process, a sign-out) stores it through here first. UI thread.
#pragma once

namespace moravin {

class OpenEditors final {
 public:
  OpenEditors() = delete;

  // Stores what every open editor holds. False when a write failed: that editor stays
  // open with the failure shown; the others are stored all the same.
  [[nodiscard]] static bool saveAll();
  // The same but for the event editors, for a question that comes before the text is
  // taken away: storing an event editor creates its event (and takes the day card's line
  // it came from off the card) while the user may still answer Cancel and go on in it.
  [[nodiscard]] static bool saveAllButEventEditors();
  // The same where the program closes the editors by itself and nobody can be asked (a
  // termination signal, a sign-out nobody asked for): a reminder set to a moment already
  // past is stored as it is rather than refused. False when a write failed.
  [[nodiscard]] static bool saveAsTyped();
  // saveAsTyped as the process ends: a text that cannot be stored is logged as lost, an error.
  static void saveAtExit();
  // Has every sign-out that ends at SignOutRoute store the editors through saveAsTyped, into
  // the account still signed in. At start-up.
  static void installSignOutSaver();
};

}  // namespace moravin
