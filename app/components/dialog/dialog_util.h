// The one place screens open modal dialogs: an alert with text actions, a one-line
// text input, a centred card hosting any page, a card at a window position, the single
// loading overlay and the video sheet. Results reach the opener's callback when the
// dialog closes. UI thread.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/dialog_host.h"
#include "utils/color.h"

namespace Gtk {
class Widget;
}

namespace moravin {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
  // From a 32-bit AARRGGBB value.
  static Rgba fromArgb(unsigned argb) {
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
            ((argb >> 24) & 0xFF) / 255.0};
  }
};

struct DialogAlertOptions {
  bool barrierDismissible = true;
  std::optional<Rgba> confirmTextColor;
  std::string content;
  Gtk::Widget* contentWidget = nullptr;  // managed; used only when content is empty
  // The confirm action destroys data: the keyboard starts on cancel, so that an Enter
  // pressed without reading the question keeps the data.
  bool destroysData = false;
};

struct DialogCommonOptions {
  bool barrierDismissible = false;
  std::optional<double> width;   // default Constants::commonDialogWidth()
  std::optional<double> height;  // default: the window height less the margins
  std::function<void()> onClickOutside;
  // Asked after onClickOutside when the tap would close the card: false keeps it open
  // (an editor whose save failed keeps its text on screen).
  std::function<bool()> outsideMayClose;
  // The back key (Escape) closes the card, as the card's own close button does, even where
  // a click outside leaves it open.
  bool backCloses = false;
};

struct DialogPositionOptions {
  std::optional<Rgba> backgroundColor;
  std::function<void()> onClickOutside;
  // As in DialogCommonOptions.
  std::function<bool()> outsideMayClose;
};

class DialogUtil final {
 public:
  DialogUtil() = delete;
  using Callback = std::function<void()>;
  using OnClosed = DialogHost::OnClosed;
  using TextCallback = std::function<void(const std::string&)>;

  static constexpr unsigned kBarrierArgb = 0x30000000;
  static constexpr int kDragStripHeight = 56;
  static constexpr int kInputMaxLength = 12;
  // The loading text's font size shrinks from the first to the second to fit its box.
  static constexpr int kLoadingMaxFont = 14;
  static constexpr int kLoadingMinFont = 8;

  using AlertOptions = DialogAlertOptions;
  static DialogHost::Id showCupertinoAlertDialog(const std::string& cancelText, Callback onCancel,
                                                 const std::string& confirmText, Callback onConfirm,
                                                 const std::string& title, AlertOptions options = {},
                                                 OnClosed onClosed = nullptr);

  // The alert with a one-line field, focused at once and holding `text` (empty when absent);
  // confirm hands over the field's text as it is when pressed.
  static DialogHost::Id showCupertinoInputDialog(const std::string& cancelText, Callback onCancel,
                                                 const std::string& confirmText, TextCallback onConfirm,
                                                 const std::string& hint, const std::optional<std::string>& text,
                                                 const std::string& title, OnClosed onClosed = nullptr);

  using CommonOptions = DialogCommonOptions;
  static DialogHost::Id showCommonDialog(Rgba barrierColor, Gtk::Widget* child, CommonOptions options = {},
                                         OnClosed onClosed = nullptr);

  // The sheet layer (`BottomSheet`) across the window's full width, sliding up to stand on
  // its foot, `height` high (clamped to the window), over the barrier. With `dismissible`
  // off a click outside, the back key and a drag leave it open; the content closes it.
  static DialogHost::Id showModalBottomSheet(Rgba barrierColor, Gtk::Widget* child, double height,
                                             bool dismissible = false, OnClosed onClosed = nullptr);

  using PositionOptions = DialogPositionOptions;
  static DialogHost::Id showPositionDialog(Gtk::Widget* child, std::optional<double> height, double left,
                                           double top, double width, PositionOptions options = {},
                                           OnClosed onClosed = nullptr);

  static void showLoading(const std::optional<std::string>& content = std::nullopt, bool showContent = true);
  static void dismissLoading();
  // The loading overlay's back-key guard: closes it like dismissLoading.
  static void onBackKey();
  [[nodiscard]] static bool loadingShown() { return loadingShown_; }

  // The sheet from the bottom edge that plays the asset video muted and looping;
  // `emptyText`, when given, stands in the sheet where no video can play.
  static DialogHost::Id showVideoDialog(const std::string& assetPath, const std::string& emptyText = {});

  // The count picker (at least 1) in a centred card that only its buttons, Enter and
  // Escape close.
  static DialogHost::Id showNumberPickerDialog(std::function<void(long long)> callback,
                                               std::optional<long long> initial);
  // The subset picker at window position (x, y), 200 wide; a click outside closes it.
  // Fixed item texts, or a provider of them (asked again on a language switch).
  using MultiPickerCallback = std::function<void(const std::vector<int>&, const std::vector<std::string>&)>;
  static DialogHost::Id showMultiPickerMenu(MultiPickerCallback callback, std::vector<std::string> items,
                                            std::vector<int> selected, double x, double y);
  static DialogHost::Id showMultiPickerMenu(MultiPickerCallback callback,
                                            std::function<std::vector<std::string>()> items,
                                            std::vector<int> selected, double x, double y);

  // The colour palettes in centred cards over a transparent barrier that a click closes.
  // A callback's empty colour means the default; the note palette reports (background,
  // text) and stays open.
  using ColorCallback = std::function<void(std::optional<Color>)>;
  static DialogHost::Id showColorPickerDialog(ColorCallback callback, std::optional<Color> current);
  static DialogHost::Id showColorMultiDialog(ColorCallback bgCallback, ColorCallback textCallback,
                                             std::optional<Color> textColor, std::optional<Color> bgColor);
  static DialogHost::Id showColorNoteDialog(
      std::function<void(std::optional<Color> background, std::optional<Color> text)> callback,
      std::optional<Color> background);
  static DialogHost::Id showColorNoteTextDialog(ColorCallback callback, std::optional<Color> current);

  // Closes the dialog `id` with `result` (callers' callbacks close their dialogs).
  static void close(DialogHost::Id id, std::any result = {});
  static void closeTop(std::any result = {});
  // A page shown either by a route or in a dialog leaves: its navigator goes back, else the
  // topmost dialog closes with `result`.
  static void closePage(Gtk::Widget& page, std::any result = {});

 private:
  static inline bool loadingShown_ = false;
  static inline DialogHost::Id loadingId_ = 0;
};

}  // namespace moravin
