// The wire form of the free-text fields of synced records (a day's content, a note's
// title and content, an event's texts): line ends as CR LF, then every byte but letters,
// digits and !#$&'()*,-./:;=?@_~ percent-encoded ("+" too). The calendar writes and reads
// it, and the cloud service reads and writes it again when it merges two versions, so
// both use this one codec. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace moravin {

class WireText final {
 public:
  struct Result {
    std::string text;
    // Why the text could not be converted (it is then kept as it came, only its line ends
    // changed); nullptr on success.
    const char* error = nullptr;
    // Decoding only: bytes that were not UTF-8 text (or NULs) were replaced by U+FFFD.
    bool replaced = false;
  };

  WireText() = delete;

  // Text that is not UTF-8 is not percent-encoded (its "+" still is).
  [[nodiscard]] static Result encode(std::string_view text);
  // "+" is a blank, %XX a byte, the result UTF-8 (each sequence that is not, and each NUL,
  // becomes U+FFFD); a broken escape keeps the text as it came. CR LF becomes LF in both cases.
  [[nodiscard]] static Result decode(std::string_view text);
};

}  // namespace moravin
