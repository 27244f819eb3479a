// What the pages of the markup editors (both day editors and the note editor) share. The
// page registers its controller `C` for as long as it lives (one editor of a kind at a
// time: a page still closing gives way), lays out the editor card (a scrolled content
// column, optionally below a strip fixed at the card's top) with the bottom bar under it,
// rebuilds on the controller's update and on a theme or language switch, and leaves
// through its close callback or the way it was shown. UI thread.
#pragma once

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "components/common/nested_scroller.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/model/color_utils.h"
#include "framework/lifetime.h"
#include "framework/registry.h"
#include "init/constants.h"
#include "modules/editor/views/editor_text_field.h"
#include "modules/editor/views/line_event_list.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_text_styles.h"
#include "utils/logger.h"

namespace moravin {

template <class C>
class EditorPageBase : public Gtk::Box {
 public:
  ~EditorPageBase() override { release(); }

  [[nodiscard]] C& controller() { return *controller_; }

 protected:
  // The card's margin beside the page's edges and the content's inside the card, in
  // units (times scaleFactor).
  static constexpr int kCardInset = 20;
  static constexpr int kContentInset = 8;
  // Space above the scrolled content and above the card, in units (times scaleFactor).
  struct CardLayout {
    const char* name;
    int contentTop = 15;
    int cardTop = 20;
  };

  EditorPageBase(const char* name, std::function<void()> close)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL), close_(std::move(close)) {
    set_name(name);
  }

  // Registers `controller` in place of any editor of its kind still closing.
  C& install(std::unique_ptr<C> controller) {
    Registry::instance().remove<C>(true);
    controller_ = &Registry::instance().put(std::move(controller));
    return *controller_;
  }

  // The page from the top: `header` (if any), the card around `content_` (below `strip`,
  // fixed at the card's top, if any), the bottom bar.
  void layoutCard(const CardLayout& layout, Gtk::Widget* header = nullptr, Gtk::Widget* strip = nullptr) {
    if (header != nullptr) pack_start(*header, Gtk::PACK_SHRINK);
    content_.set_margin_start(px(kContentInset));
    content_.set_margin_end(px(kContentInset));
    content_.set_margin_top(px(layout.contentTop));
    content_.set_margin_bottom(px(20));
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.add(content_);
    if (strip != nullptr) {
      cardBox_.pack_start(*strip, Gtk::PACK_SHRINK);
      cardBox_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
      card_.add(cardBox_);
    } else {
      card_.add(scroll_);
    }
    card_.set_name(layout.name);
    card_.set_margin_start(px(kCardInset));
    card_.set_margin_end(px(kCardInset));
    card_.set_margin_top(px(layout.cardTop));
    card_.set_margin_bottom(px(15));
    card_.set_vexpand(true);
    pack_start(card_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(bottom_, Gtk::PACK_SHRINK);
  }

  // Follows the controller and the theme and language, then builds the page. The page's
  // constructor calls it last, then shows the page.
  void start() {
    lifetime_.add(controller_->signalUpdate().connect([this] { refresh(); }));
    lifetime_.add(controller_->signalClosed().connect([this] { controller_ = nullptr; }));
    lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(true); }));
    lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(false); }));
    buildChrome();
    refresh();
  }

  // Stops following and closes the controller if it is still the registered one. A page's
  // destructor calls it first, while the views the controller's close may reach still stand.
  void release() {
    lifetime_.clear();
    if (controller_ != nullptr && Registry::instance().find<C>() == controller_) Registry::instance().remove<C>(true);
    controller_ = nullptr;
  }

  // The scroller that holds the markup field `field` in the content column: a long text
  // scrolls in the field's own view, never in a window taller than the card shows.
  static Gtk::Widget& holdField(EditorTextField& field) {
    auto* scroller = Gtk::make_managed<NestedScroller>();
    scroller->set_margin_bottom(EditorTextField::spaceBelow());
    scroller->add(field);
    return *scroller;
  }

  // Header and bottom bar, again after a theme or language switch.
  virtual void buildChrome() = 0;
  // What the controller's state shows; follows every update, so it skips what did not change.
  virtual void refresh() = 0;
  // Before a rebuild for a theme (else a language) switch: what refresh() kept to skip
  // unchanged work no longer holds.
  virtual void forgetLook(bool /*themeChanged*/) {}

  // After a save: the close callback, else back on the page's navigator or the top dialog closes.
  void leave() {
    if (close_) {
      close_();
      return;
    }
    DialogUtil::closePage(*this);
  }

  // The card's style sheet (also the page's with `alsoPage`), replaced at every call.
  void setCardCss(const std::string& css, bool alsoPage = false) {
    if (!css_) {
      css_ = Gtk::CssProvider::create();
      card_.get_style_context()->add_provider(css_, kCssPriority);
      if (alsoPage) get_style_context()->add_provider(css_, kCssPriority);
    }
    try {
      css_->load_from_data(css);
    } catch (const Glib::Error& e) {
      Logger::warning("editor", "{} style rejected: {}", get_name().raw(), e.what().raw());
    }
  }

  // The day's events above the text, rebuilt only when `look` (what else they depend on)
  // or the events changed.
  void showDayEvents(LineEventList& list, const std::string& look, const TextStyle& style, bool todo, bool index) {
    std::string key = look;
    for (const auto& e : controller_->dayEvents()) {
      key += fmt::format("|{}:{}:{}", e->ev_unique_id.value_or(""), e->ev_content.value_or(""),
                         controller_->isEventCompleted(*e));
    }
    if (key == eventsKey_) return;
    eventsKey_ = std::move(key);
    LineEventList::Options options;
    options.textStyle = style;
    options.todoMode = todo;
    options.showIndex = index;
    options.isCompleted = [this](const EventTable& e) { return controller_ && controller_->isEventCompleted(e); };
    options.onToggle = [this](const std::shared_ptr<EventTable>& e, bool v) {
      if (controller_) controller_->toggleEventComplete(e, v);
    };
    options.onTap = [this](const std::shared_ptr<EventTable>& e) {
      if (controller_) controller_->onTapEvent(e);
    };
    list.setOptions(std::move(options));
    list.setEvents(controller_->dayEvents());
  }

  static int px(double v) { return static_cast<int>(v * scaleFactor); }
  // The content's width when the page is `side` wide (times scaleFactor).
  static int contentWidthIn(double side) { return px(side) - 2 * (px(kCardInset) + px(kContentInset)); }

  // The style of a day's lines: the body text at `fontSize`, rows twice its height, in a
  // colour that reads on the day's colour `bg`, when it has one.
  static TextStyle dayTextStyle(int fontSize, std::optional<std::uint32_t> bg) {
    TextStyle style = ZQTextStyles::textBody16();
    style.fontSize = fontSize;
    style.height = 2.0;
    style.letterSpacing = 0;
    if (bg) style.color = readableOn(style.color, Color(*bg));
    return style;
  }

  // Null once the controller closed (the page may outlive it while its card closes).
  C* controller_ = nullptr;
  std::function<void()> close_;
  Gtk::EventBox card_;
  Gtk::Box cardBox_{Gtk::ORIENTATION_VERTICAL};
  Gtk::ScrolledWindow scroll_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box bottom_{Gtk::ORIENTATION_HORIZONTAL};
  std::string eventsKey_;
  Lifetime lifetime_;

 private:
  static constexpr unsigned kCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;

  void rebuild(bool themeChanged) {
    eventsKey_.clear();
    forgetLook(themeChanged);
    buildChrome();
    refresh();
  }

  Glib::RefPtr<Gtk::CssProvider> css_;
};

}  // namespace moravin
