/*
 * Builds the note editor's card and ties it to its controller. The controller is installed first,
 * since the title and body fields are made from its text holder, engine and focus nodes. After
 * that refresh() carries the controller's state into the widgets, restyling the fields when a key
 * of their look has changed, while the buttons of the bottom bar send commands the other way. Save
 * and a click outside both go through a save that, when it fails, leaves the card open.
 */
#include "modules/note/pages/note_editor_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/dialog/dialog_util.h"
#include "framework/ui/keyboard_on_show.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "modules/editor/views/editor_text_field.h"
#include "modules/editor/views/editor_tool_bar.h"
#include "modules/home/views/zidevivira/grid_shapes.h"
#include "modules/note/pages/note_history_page.h"
#include "modules/note/views/note_title_text_field.h"
#include "res/language/language_service.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

namespace {

// Black at alpha 0x20 of 0xFF, about an eighth, laid behind both the editor and its history.
constexpr unsigned kBarrierArgb = 0x20000000;
// Height of the fading bands at the body's top and bottom edges, in units.
constexpr double kFadeBand = 15;

TextStyle bodyStyle(const NoteEditorController& c) {
  TextStyle style = ZQTextStyles::textBody16();
  if (c.noteTextColor()) style.color = Color(*c.noteTextColor());
  style.fontSize = c.fontSize();
  style.height = 2.0;
  style.letterSpacing = 0;
  return style;
}

// Follows the body's size, three units larger: a body of 16 gives a title of 19.
TextStyle titleStyle(const NoteEditorController& c) {
  TextStyle style = ZQTextStyles::textTitle18();
  if (c.noteTextColor()) style.color = Color(*c.noteTextColor());
  style.fontSize = c.fontSize() + 3;
  style.fontWeight = 600;
  return style;
}

}  // namespace

DialogHost::Id NoteEditorPage::show(const std::string& uniqueId) {
  // The page needs its close callback before the dialog exists. The callback shares this id, which
  // is 0 until showCommonDialog() returns the real one below.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* page = Gtk::make_managed<NoteEditorPage>(uniqueId, [id] { DialogUtil::close(*id); });
  DialogCommonOptions options;
  options.width = NoteEditorController::kCardSize * scaleFactor;
  options.height = NoteEditorController::kCardSize * scaleFactor;
  options.barrierDismissible = true;
  // A click outside saves first; the card then closes, unless the write failed.
  options.outsideMayClose = [] { return NoteEditorController::saveOpenEditor(); };
  *id = DialogUtil::showCommonDialog(Rgba::fromArgb(kBarrierArgb), page, options);
  return *id;
}

NoteEditorPage::NoteEditorPage(std::string uniqueId, std::function<void()> close)
    : EditorPageBase("note-editor-page", std::move(close)) {
  NoteEditorController::Deps deps;
  deps.openHistory = [this](const std::string& id, std::function<void(bool)> closed) {
    openHistory(id, std::move(closed));
  };
  // Gives an empty id when there is no navigator or the route lacks the parameter. The route is
  // read when the controller asks, not when this function is stored.
  deps.routeUniqueId = [] {
    Navigator* nav = Navigator::root();
    if (nav == nullptr) return std::string();
    const auto found = nav->parameters().find("uniqueId");
    return found == nav->parameters().end() ? std::string() : found->second;
  };
  install(std::make_unique<NoteEditorController>(std::move(uniqueId), std::move(deps)));

  title_ = Gtk::make_managed<NoteTitleTextField>(controller_->titleHolder(), controller_->titleFocusNode(),
                                                 NoteEditorController::kTitleMaxLength);
  titleStrip_.pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
  titleStrip_.set_margin_start(px(8));
  titleStrip_.set_margin_end(px(8));
  titleStrip_.set_margin_top(px(10));
  titleStrip_.set_margin_bottom(px(10));
  // Default options for now: fieldKey_ starts empty and never equals a built key, so the first
  // refresh() that finds a controller sets the real ones.
  field_ = Gtk::make_managed<EditorTextField>(controller_->engine(), controller_->contentFocusNode(),
                                              EditorTextField::Options{});
  content_.pack_start(holdField(*field_), Gtk::PACK_SHRINK);
  layoutCard({.name = "note-editor-card", .contentTop = 15, .cardTop = 20}, nullptr, &titleStrip_);
  // Over the card's children, so the bands lie over the text that scrolls under them.
  card_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Runs after the card's own drawing because the connection is made with "after" set;
        // returning false lets the draw signal go on.
        drawFadeBands(cr);
        return false;
      },
      true);
  // A click on the card outside the fields puts the caret in the body (the title keeps
  // its own clicks).
  card_.signal_button_release_event().connect([this](GdkEventButton*) {
    // The position is relative to the title strip, so a y from 0 up to its height means the click
    // fell at its level. The x is not looked at: a click beside the title in the same row leaves
    // the focus alone too.
    int x = 0, y = 0;
    titleStrip_.get_pointer(x, y);
    const bool onTitle = y >= 0 && y < titleStrip_.get_allocated_height();
    if (!onTitle && !field_->has_focus()) field_->grab_focus();
    return false;
  });

  start();
  auto* config = CalendarConfigService::maybe();
  if (config != nullptr && config->cellAutoFocus() && !controller_->readonly()) {
    controller_->contentFocusNode().requestFocus();
  }
  // Without the body's own focus, the card still takes the keyboard: on its title.
  KeyboardOnShow::install(*this, [this] { return title_; });
  show_all();
}

// Called from this body while the class's own members still exist; when the base destructor runs
// they are already destroyed.
NoteEditorPage::~NoteEditorPage() { release(); }

void NoteEditorPage::forgetLook(bool themeChanged) {
  // An emptied key differs from the next one built, so refresh() restyles the fields even when
  // size, modes and text colour stayed the same. A language switch alone keeps the key.
  if (themeChanged) fieldKey_.clear();
}

// Without a controller there is nothing to write, which counts as saved, so the page can still
// close.
bool NoteEditorPage::saveData() { return controller_ == nullptr || controller_->saveData(); }

void NoteEditorPage::saveAndClose() {
  if (saveData()) leave();
}

void NoteEditorPage::openHistory(const std::string& uniqueId, std::function<void(bool)> closed) {
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* page = Gtk::make_managed<NoteHistoryPage>(uniqueId, [id](bool result) { DialogUtil::close(*id, result); });
  DialogCommonOptions options;
  options.width = NoteHistoryPage::kWidth * scaleFactor;
  options.height = NoteHistoryPage::kHeight * scaleFactor;
  options.backCloses = true;  // as its close cross; a click outside leaves it open
  *id = DialogUtil::showCommonDialog(Rgba::fromArgb(kBarrierArgb), page, options, [closed = std::move(closed)](std::any result) {
    // The dialog's result is a std::any. A close that carries no bool gives a null pointer here
    // and is reported as not restored.
    const bool* restored = std::any_cast<bool>(&result);
    closed(restored != nullptr && *restored);
  });
}

void NoteEditorPage::buildChrome() {
  // Wraps an action so that the controller is looked up at the click and not when the bar is
  // filled; a click without a controller does nothing.
  auto guarded = [this](std::function<void(NoteEditorController&)> action) {
    return [this, action = std::move(action)] {
      if (controller_ != nullptr) action(*controller_);
    };
  };
  EditorToolBar::fill(
      bottom_,
      {
          {"iconvSelect", "note-complete", guarded([](NoteEditorController& c) { c.engine().toggleSelectComplete(); })},
          {"iconvColor", "note-line-color",
           guarded([](NoteEditorController& c) {
             if (c.readonly()) {
               c.engine().toggleSelectColor(std::nullopt);  // refuses with the warning
               return;
             }
             // The answer comes later and its callback holds the controller by reference, so it is
             // wrapped by the controller's lifetime(). No colour is passed on as nullopt.
             const auto current = c.engine().getSelectLineColor();
             DialogUtil::showColorNoteTextDialog(
                 c.lifetime().wrap<std::optional<Color>>([&c](std::optional<Color> color) {
                   c.engine().toggleSelectColor(color ? std::optional(color->value()) : std::nullopt);
                 }),
                 current ? std::optional(Color(*current)) : std::nullopt);
           })},
          {"iconvCloth", "note-card-color",
           guarded([](NoteEditorController& c) {
             if (c.readonly()) {
               c.toggleBgColor(std::nullopt, std::nullopt);  // refuses with the warning
               return;
             }
             const auto current = c.noteColor();
             DialogUtil::showColorNoteDialog(
                 c.lifetime().wrap<std::optional<Color>, std::optional<Color>>(
                     [&c](std::optional<Color> background, std::optional<Color> text) {
                   c.toggleBgColor(background ? std::optional(background->value()) : std::nullopt,
                                   text ? std::optional(text->value()) : std::nullopt);
                     }),
                 current ? std::optional(Color(*current)) : std::nullopt);
           })},
          {"iconvHistory", "note-history", guarded([](NoteEditorController& c) { c.history(); })},
      },
      "note-save", [this] { saveAndClose(); });
}

Color NoteEditorPage::cardColor() const {
  return controller_ != nullptr && controller_->noteColor() ? Color(*controller_->noteColor())
                                                            : ZQColors::getColor("cardBg");
}

void NoteEditorPage::drawFadeBands(const Cairo::RefPtr<Cairo::Context>& cr) {
  int top = 0, left = 0;
  // Puts the scroller's top left corner into left and top, in the card's coordinates. It fails
  // while the two are not realized under one toplevel, and then no band is drawn.
  if (!scroll_.translate_coordinates(card_, 0, 0, left, top)) return;
  const double band = kFadeBand * scaleFactor;
  const double width = scroll_.get_allocated_width();
  const double bottom = top + scroll_.get_allocated_height();
  // Two bands would overlap in a shorter body: at a scaleFactor of 1 each is 15 high, so a body
  // under 30 gets none.
  if (bottom - top < 2 * band) return;
  const Color fill = cardColor();
  cr->save();
  // Inside the card's border and its rounded corners.
  const double border = std::max(1, px(1));
  GridShapes::roundedRect(cr->cobj(), border, border, card_.get_allocated_width() - 2 * border,
                          card_.get_allocated_height() - 2 * border, px(15) - border);
  cr->clip();
  // Goes from the full card colour at the edge to a tenth of its opacity inwards. The lower band
  // runs upwards, so min() finds the rectangle's top: with bottom at 400 and a band of 15, the
  // gradient goes from 400 to 385 and the rectangle starts at 385.
  const auto fade = [&](double from, double to) {
    auto gradient = Cairo::LinearGradient::create(0, from, 0, to);
    gradient->add_color_stop_rgba(0, fill.red() / 255.0, fill.green() / 255.0, fill.blue() / 255.0, 1);
    gradient->add_color_stop_rgba(1, fill.red() / 255.0, fill.green() / 255.0, fill.blue() / 255.0, 0.1);
    cr->set_source(gradient);
    cr->rectangle(left, std::min(from, to), width, band);
    cr->fill();
  };
  fade(top, top + band);
  fade(bottom, bottom - band);
  cr->restore();
}

// Set again on each refresh() that has a controller, as the note's colour may have changed. The
// scroller and its viewport are transparent so that the card's fill shows behind the text, and the
// border stays at least one pixel wide at small scales.
void NoteEditorPage::styleCard() {
  const Color bg = cardColor();
  setCardCss(fmt::format(
      "#note-editor-card {{ background-color: {}; border: {}px solid {}; border-radius: {}px; }}\n"
      "#note-editor-card scrolledwindow, #note-editor-card viewport {{ background-color: transparent; border: none; }}\n",
      bg.toCss(), std::max(1, px(1)), ZQColors::getColor("gridLine").toCss(), px(15)));
}

void NoteEditorPage::refresh() {
  if (controller_ == nullptr) return;
  auto* config = CalendarConfigService::maybe();
  // Without a config the to-do mode is on and the line index off.
  const bool todo = config == nullptr || config->cellTodoMode();
  const bool index = config != nullptr && config->cellShowIndex();
  const TextStyle style = bodyStyle(*controller_);
  const bool readonly = controller_->readonly();
  // An update follows every keystroke: the field is restyled only when its look changed.
  const std::string fieldKey = fmt::format("{}|{}|{}|{}|{}", controller_->fontSize(), todo, index, readonly,
                                           style.color.value());
  // The key joins the values the field's options and the title's style are made from, so a new
  // font size or a switch to read-only restyles both, while typing leaves them alone. A new input
  // to either style has to join the key as well.
  if (fieldKey != fieldKey_) {
    fieldKey_ = fieldKey;
    EditorTextField::Options options;
    options.textStyle = style;
    // Asks the controller at the time of the call instead of keeping today's answer; no controller
    // counts as read-only.
    options.readonly = [this] { return controller_ == nullptr || controller_->readonly(); };
    options.todoMode = todo;
    options.showIndex = index;
    // The caret's row is kept clear of the fade bands.
    options.caretMargin = static_cast<int>(std::ceil(kFadeBand * scaleFactor));
    field_->setOptions(options);
    title_->setStyle(titleStyle(*controller_));
  }
  // A read-only data space takes no title either.
  title_->set_sensitive(!readonly);
  styleCard();
}

}  // namespace moravin
