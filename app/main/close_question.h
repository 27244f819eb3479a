// The question before the program ends by the user's hand (the window's close, Ctrl+Q).
// The open editors are stored first (the event editors only once the quit is confirmed,
// since storing one makes its event); when one of them cannot be (a full disk), it stays
// open with its failure shown and the question says that closing loses that text, with
// closing anyway as its own choice. One question at a time. UI thread.
#pragma once

#include <functional>

namespace moravin {

class CloseQuestion final {
 public:
  CloseQuestion() = delete;

  // Asks over the root dialog host; `close` ends the program once the user chose to. A
  // request while the question is open is ignored.
  static void ask(std::function<void()> close);
  [[nodiscard]] static bool isOpen();
};

}  // namespace moravin
