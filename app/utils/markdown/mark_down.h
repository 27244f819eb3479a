// One stored line of day-item, event or note text as fields, and the operations on whole
// texts of such lines. A stored line is, in this order: an optional "<font color=...
// cookie=...>" start tag, the commands "[delay:yyyy-MM-dd]", "[+]", "[id:13 digits]",
// "[tsp:seconds]", "[iid:...]", "[aid:...]", the text as typed (not escaped), and
// "</font>" when the tag was written. Servers and other clients read the same lines, so
// this grammar is a wire format. A model is a plain value used by one thread; it refers
// to its MarkDownEnv, which must outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/markdown/line_id_scope.h"
#include "utils/markdown/mark_down_env.h"
#include "utils/markdown/text_span.h"

namespace moravin {

class MarkDown final {
 public:
  struct MakeOptions {
    // Give a line without id or timestamp both now (unless the cloud switch is off).
    bool genId = true;
    // Write only "[delay:" and "[+]": a copied line takes no id or import mark along.
    bool isCopy = false;
    // The ids of the text being written; a new id is drawn outside them and added.
    LineIdScope* ids = nullptr;
  };

  explicit MarkDown(const MarkDownEnv& env = MarkDownEnv::global()) : env_(&env) {}

  // The line's text without markup; after parse with appendDelay it may end with the
  // delay suffix "(M-d)", the day the line first stood.
  std::string text;
  bool completed = false;
  std::optional<std::uint32_t> color;  // ARGB
  std::int64_t cookie = 0;             // carried unchanged; 0 = none
  std::optional<std::string> delay;    // "yyyy-MM-dd"
  std::optional<std::string> id;       // 13 digits: local MMddHHmmss + 3 random digits
  std::int64_t tsp = 0;                // last change, seconds since 1970 UTC; 0 = none
  std::optional<std::string> iid;      // imported system event, identifier form
  std::optional<std::string> aid;      // imported system event, numeric-id form

  // Fills a fresh model from a stored line. Never fails: what cannot be read stays as
  // text, with stray markup removed; a debug line records an unreadable font element.
  void parse(std::string_view line, bool appendDelay = true);
  // Writes the stored line ("" for an empty text). May set id and tsp, and cuts the delay
  // suffix off `text`.
  std::string make(const MakeOptions& options);
  std::string make() { return make(MakeOptions{}); }

  // The delay date minus 7 days as "M-d"; "" without a delay.
  [[nodiscard]] std::string getAppendDate() const;
  // The markup in front of the text: the start tag (when the line has colour or cookie)
  // followed by the commands; "" for a line without either. Writes the model first.
  [[nodiscard]] std::string getFontStart();

  // Un-escapes a written font line (text beginning with "<font"); other text unchanged.
  [[nodiscard]] static std::string translateXml(std::string_view text);
  // Outside text (a title from the desktop's calendar) made safe to stand as a line's text:
  // what reading the line would take as markup (a font tag, "</font>", a bracketed
  // command) is broken up by an invisible U+2060, so the text reads back as it shows.
  [[nodiscard]] static std::string quoteOutsideText(std::string_view text);
  // Now in whole seconds since 1970 UTC.
  [[nodiscard]] static std::int64_t makeTimestamp(const MarkDownEnv& env = MarkDownEnv::global());

  // --- Steps of parse and make, exposed for the editors and for tests ---
  [[nodiscard]] std::string _makeId(LineIdScope* ids = nullptr) const;
  std::string _makeCommandText(bool genId, bool isCopy = false, LineIdScope* ids = nullptr);
  void _parseCommand(std::string_view line, bool appendDelay);
  [[nodiscard]] static bool _isCommandValid(std::string_view command);
  void _fixErrorFormat(std::string_view line);
  void _appendDelayDate();

  // --- Whole texts: lines split at every "\n" and every "\r" ---
  // Every line re-written through parse and make without new ids.
  [[nodiscard]] static std::string parseMultiLine(std::string_view text, const MarkDownEnv& env = MarkDownEnv::global());
  // The lines unchanged, open lines first, then completed ones; trailing white space cut.
  [[nodiscard]] static std::string sortCompleteText(std::string_view text,
                                                    const MarkDownEnv& env = MarkDownEnv::global());
  // The order sortCompleteText puts the lines of `text` in, as their indexes.
  [[nodiscard]] static std::vector<std::size_t> completeSortOrder(std::string_view text,
                                                                  const MarkDownEnv& env = MarkDownEnv::global());
  // Merges two versions line by line: by id and timestamp when every line has an id,
  // else by text. `first` is the local version (stored or under edit), `second` the other.
  [[nodiscard]] static std::string mergeMultiLine(std::string_view first, std::string_view second,
                                                  const MarkDownEnv& env = MarkDownEnv::global());
  // Merges two versions of one text that were both made from `base`: `mine`, what this
  // side holds now, and `theirs`, what came from elsewhere. Lines pair by id, else by
  // text. A line one side left as it was in `base` takes the other side's version, its
  // deletion included; a line both sides changed keeps mine in its place and theirs as a
  // line of its own after it (one line when both made it the same); a line deleted on one
  // side and changed on the other keeps the change. Lines new on either side are kept,
  // theirs after the line they follow there. Timestamps decide nothing: a line's stamp
  // is not a change. No two lines of the result share an id. Use this wherever the
  // version both came from is known; mergeMultiLine is for texts without one.
  [[nodiscard]] static std::string mergeThreeWay(std::string_view base, std::string_view mine, std::string_view theirs,
                                                 const MarkDownEnv& env = MarkDownEnv::global());
  // The merge by id; none when a line of either text has no id.
  [[nodiscard]] static std::optional<std::string> _mergeMultiLineById(std::string_view first, std::string_view second,
                                                                      const MarkDownEnv& env = MarkDownEnv::global());
  [[nodiscard]] static TextSpan buildSingleLine(std::string_view line, const TextSpanStyle& style,
                                                const MarkDownEnv& env = MarkDownEnv::global());
  [[nodiscard]] static TextSpan buildTextSpan(std::string_view text, const TextSpanStyle& style,
                                              const MarkDownEnv& env = MarkDownEnv::global());
  [[nodiscard]] static TextSpan buildOutside(std::string_view text, const TextSpanStyle& style,
                                             const MarkDownEnv& env = MarkDownEnv::global());

  // Same fields (the env is not compared).
  friend bool operator==(const MarkDown& a, const MarkDown& b);

 private:
  void resetFields();
  void applyCommand(std::string_view command);
  // _parseCommand on `text` itself, without the delay suffix.
  void parseCommandsInPlace();
  // _fixErrorFormat's steps on a text in place.
  static void removeStrayMarkup(std::string& text);
  [[nodiscard]] std::string delaySuffix() const;

  const MarkDownEnv* env_;
};

}  // namespace moravin
