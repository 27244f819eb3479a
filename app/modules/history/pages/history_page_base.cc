/*
 * Draws the title bar and the body from what the subclass's virtual methods report, and rebuilds
 * the whole body on each controller update instead of patching it. A tap carries only a version's
 * index through the confirmation dialog to recover(), and a delete goes through its own dialog to
 * deleteHistory(). Both test attached() again once confirmed, because the controller may close
 * while the dialog is open. After detach() a refresh does nothing, so the cards drawn last stay in
 * place.
 */
#include "modules/history/pages/history_page_base.h"

#include <fmt/format.h>
#include <algorithm>
#include <vector>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "components/button/border_icon_button.h"
#include "components/common/activate_key.h"
#include "components/common/first_refresh.h"
#include "components/common/focus_ring.h"
#include "components/common/loading_empty.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/model/color_utils.h"
#include "framework/ui/paint_log.h"
#include "init/constants.h"
#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/calendar/calendar_config_service.h"
#include "utils/logger.h"
#include "utils/string_util.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

// Above the application level, so a card's own colour wins over style sheets added at that
// priority.
constexpr unsigned kCardCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;
constexpr int kMaxLines = 8;

// A span's own style as Pango span attributes (empty when it inherits all).
std::string attributes(const TextSpanStyle& style) {
  std::string out;
  if (style.color) out += fmt::format(" foreground=\"{}\"", Color(*style.color).toMarkup());
  if (style.decoration == TextDecoration::lineThrough) out += " strikethrough=\"true\"";
  return out;
}

// A span tree as Pango markup.
std::string markup(const TextSpan& span) {
  // Children are written inside the parent's span, so they inherit its look and need attributes
  // only for what they change. The text is escaped, since a bare ampersand or angle bracket would
  // make Pango reject the whole markup.
  std::string out;
  const std::string own = attributes(span.style);
  if (!own.empty()) out += "<span" + own + ">";
  out += Glib::Markup::escape_text(span.text).raw();
  for (const TextSpan& child : span.children) out += markup(child);
  if (!own.empty()) out += "</span>";
  return out;
}

// A version's text on its card, at most kMaxLines lines in all. The label's line limit
// counts each paragraph alone, so the shown lines are joined into one paragraph by line
// separators, which the limit counts together with the wrapped ones. Only the stored lines
// up to the one where the limit falls are joined: the limit's ellipsis runs the rest of
// the paragraph into its last line, where later lines would show as separator signs. A
// stored line left out ends the text with "…". Fitted again when the card's width changes.
class CardText {
 public:
  // Each child of the root is taken as one stored line. The root's style wraps all of them, so a
  // line can be measured alone with open_ and close_ around it and look as it does in the label.
  CardText(Gtk::Label& label, const TextSpan& root, double size) : label_(label) {
    const std::string own = attributes(root.style);
    open_ = fmt::format("<span font=\"{} {:g}px\">", ThemeService::kFontFamily, size);
    close_ = "</span>";
    if (!own.empty()) {
      open_ += "<span" + own + ">";
      close_ += "</span>";
    }
    for (const TextSpan& line : root.children) {
      std::string text = markup(line);
      // A newline left inside a line would start a new paragraph, which the label's limit counts
      // separately.
      StringUtil::replaceAll(text, "\n", "");
      lines_.push_back(std::move(text));
    }
    // A root without children supplies its own text as the single line, so lines_ is never empty.
    if (lines_.empty()) lines_.push_back(Glib::Markup::escape_text(root.text).raw());
    // The width is unknown until the label is allocated, so all lines go in first and fit() trims
    // them later.
    show(lines_.size());
  }

  void fit(int width) {
    // Setting new markup can bring another allocation at the same width; returning here keeps that
    // from going round in a loop.
    if (width <= 0 || width == width_) return;
    width_ = width;
    auto layout = label_.create_pango_layout("");
    layout->set_width(width * PANGO_SCALE);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    std::size_t kept = 0;
    // Adds up wrapped rows until the limit is reached. Lines wrapping to 3, 4 and 5 rows give 3, 7
    // and 12: the third is kept, since only 7 were used before it, and the label cuts it at row 8.
    // Lines of 3, 5 and 1 rows reach 8 after two, so the third is left out.
    for (int used = 0; kept < lines_.size() && used < kMaxLines; ++kept) {
      layout->set_markup(open_ + lines_[kept] + close_);
      // An empty line still takes up a row on the card, so it counts as at least one.
      used += std::max(1, layout->get_line_count());
    }
    show(kept);
  }

 private:
  void show(std::size_t count) {
    std::string body;
    for (std::size_t i = 0; i < count; ++i) body += (i > 0 ? "\u2028" : "") + lines_[i];
    if (count < lines_.size()) body += "\u2026";
    label_.set_markup(open_ + body + close_);
  }

  Gtk::Label& label_;
  std::vector<std::string> lines_;  // each stored line as markup
  std::string open_, close_;
  // No width fitted yet; the first positive one always differs from it.
  int width_ = -1;
};

Gtk::Widget* versionCard(const std::string& content, const std::string& bg, std::optional<Color> ownText,
                         LocalDateTime modified, std::function<void()> onTap) {
  auto* config = CalendarConfigService::maybe();
  // Two more than the calendar's cell text, then scaled: without a config, 14 becomes 16, and a
  // text scale of 1.25 makes it 20.
  const double size = ((config != nullptr ? config->cellTextSize() : 14) + 2) * ThemeCss::textScale();
  const Color cardBg = ZQColors::getColor("cardBg");
  const Color color = bg.empty() ? cardBg : ZQColors::string2BgColor(bg);
  // A version's own text colour stays; the theme's text takes a colour that reads on the
  // version's card colour.
  const Color textColor =
      ownText.value_or(readableOn(config != nullptr ? config->cellTextColor() : ZQColors::getColor("bodyText"),
                                  Color::alphaBlend(color, cardBg.withAlpha(0xFF))));

  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPxTruncated(6));
  auto* text = Gtk::make_managed<Gtk::Label>();
  auto fitted = std::make_shared<CardText>(*text, MarkDown::buildTextSpan(content, TextSpanStyle{textColor.value()}), size);
  // The label's own handler holds the CardText, which therefore lives as long as the label it
  // refers to.
  text->signal_size_allocate().connect([fitted](Gtk::Allocation& a) { fitted->fit(a.get_width()); });
  text->set_xalign(0);
  text->set_line_wrap(true);
  text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  text->set_lines(kMaxLines);
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  auto* time = Gtk::make_managed<Gtk::Label>();
  const auto locale = LanguageService::getInstance().getLocale();
  const auto at = std::chrono::time_point_cast<std::chrono::milliseconds>(modified);
  // The skeleton lets the locale order month and day, while the hour pattern is fixed to 24 hours,
  // for example "Mar 5 14:07" in English.
  const std::string when = DateFormatter::formatSkeleton("MMMd", locale, at) + DateFormatter::formatPattern(" HH:mm", locale, at);
  time->set_markup(fmt::format("<span font=\"{} {}px\" foreground=\"{}\">{}</span>", ThemeService::kFontFamily,
                               scaledPxTruncated(12), ZQColors::getColor("hintText").toMarkup(), Glib::Markup::escape_text(when).raw()));
  time->set_xalign(0);
  box->pack_start(*text, Gtk::PACK_SHRINK);
  box->pack_start(*time, Gtk::PACK_SHRINK);
  box->set_margin_start(scaledPxTruncated(12));
  box->set_margin_end(scaledPxTruncated(12));
  box->set_margin_top(scaledPxTruncated(10));
  box->set_margin_bottom(scaledPxTruncated(10));

  // Boxes and labels have no window of their own, so the event box is what receives the clicks.
  auto* card = Gtk::make_managed<Gtk::EventBox>();
  card->set_name("history-item");
  card->add(*box);
  card->set_margin_start(scaledPxTruncated(15));
  card->set_margin_end(scaledPxTruncated(15));
  card->set_margin_bottom(scaledPxTruncated(12));
  auto css = Gtk::CssProvider::create();
  // The comparison is by value, so a stored colour equal to the theme's card colour gets the fixed
  // shadow too; other colours cast a shadow of their own at 20% opacity.
  const Color shadow = color == cardBg ? Color(0x14000000) : color.withOpacity(0.2);
  // Loading throws when the CSS does not parse. The provider is then not added, and the card still
  // appears and works without its own colour.
  try {
    css->load_from_data(fmt::format("#history-item {{ background-color: {}; border-radius: {}px; box-shadow: 0 2px 6px {}; }}",
                                    color.toCss(), scaledPxTruncated(10), shadow.toCss()));
    // A provider added to one widget's context styles that widget alone, so cards sharing the same
    // name can have different colours.
    card->get_style_context()->add_provider(css, kCardCssPriority);
  } catch (const Glib::Error& e) {
    Logger::warning("history", "card style rejected: {}", e.what().raw());
  }
  // The keyboard reaches a version as it does a button: Enter or Space restores it. There
  // is no deleting one version, and Delete on a card must not empty the whole history.
  card->set_can_focus(true);
  card->add_events(Gdk::KEY_PRESS_MASK);
  card->signal_key_press_event().connect([onTap](GdkEventKey* e) {
    // The default mask leaves out Caps Lock and Num Lock, so these do not block activation.
    // Returning false passes other keys on, which keeps Tab and the window's shortcuts working.
    if ((e->state & gtk_accelerator_get_default_mod_mask()) != 0 || !isActivateKey(e->keyval)) return false;
    onTap();
    return true;
  });
  // Runs after the default drawing, so the focus ring lies over the card's background.
  card->signal_draw().connect(
      [card](const Cairo::RefPtr<Cairo::Context>& cr) {
        if (card->has_visible_focus()) {
          FocusRing::paint(cr, 0, 0, card->get_allocated_width(), card->get_allocated_height(), scaledPxTruncated(10));
        }
        return false;
      },
      true);
  // Moves onTap, so this connection must come after the key handler, which needed its own copy.
  card->signal_button_release_event().connect([onTap = std::move(onTap)](GdkEventButton*) {
    onTap();
    return true;
  });
  return card;
}

}  // namespace

HistoryPageBase::HistoryPageBase(std::function<void(bool)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), close_(std::move(close)) {
  // These two boxes stay for the page's life and only their children are replaced. They are filled
  // in attach(), because the pure virtual methods cannot be called from this constructor.
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
}

// Needs the most derived constructor to have reached its body, since refresh() may call version(),
// which has no implementation before that. The signals are connected before the versions are
// loaded, so the updates of that load are drawn.
void HistoryPageBase::attach(Controller& controller) {
  lifetime_.add(controller.signalUpdate().connect([this] { refresh(); }));
  lifetime_.add(controller.signalClosed().connect([this] { detach(); }));
  // Colours and icons are fixed into the widgets when they are built, so a theme switch has to
  // build them again.
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] {
    buildTitle();
    refresh();
  }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] {
    buildTitle();
    refresh();
  }));
  buildTitle();
  refresh();
  show_all();
}

// The handlers capture this, so they are disconnected before the boxes they refill are destroyed.
HistoryPageBase::~HistoryPageBase() { lifetime_.clear(); }

void HistoryPageBase::close(bool result) {
  if (close_) {
    close_(result);
    return;
  }
  DialogUtil::closePage(*this, result);
}

void HistoryPageBase::buildTitle() {
  // get_children() returns a separate list, so the loop can delete widgets as it goes; deleting
  // one also takes it out of the box.
  for (Gtk::Widget* child : title_.get_children()) delete child;
  const Color none(0x00000000);
  auto iconButton = [&](const char* key, Color color, const char* name, std::function<void()> tap) {
    auto* button = Gtk::make_managed<BorderIconButton>(BorderIconButton::Options{
        .radius = 12 * scaleFactor,
        .icon = ZQImageLoader::getImage(key, color, ImageFormat::svg, scaledPxTruncated(20), scaledPxTruncated(20)),
        .backgroundColor = none,
        .borderWidth = 0,
        .borderColor = none,
        .fill = std::vector<Color>{none, none},
        .onTap = std::move(tap),
    });
    button->set_name(name);
    button->set_margin_start(scaledPxTruncated(12));
    button->set_margin_end(scaledPxTruncated(12));
    return button;
  };
  title_.pack_start(*iconButton("iconvDelete", ZQColors::getColor("iconBorder"), "history-delete", [this] { onDelete(); }),
                    Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->set_markup(fmt::format("<span font=\"{} {}px\" weight=\"500\" foreground=\"{}\">{}</span>",
                                ThemeService::kFontFamily, scaledPxTruncated(18), ZQColors::getColor("titleText").toMarkup(),
                                Glib::Markup::escape_text(LanguageService::tr("history")).raw()));
  // Takes all the space between two buttons built with the same size and margins, which keeps the
  // title centred.
  title_.pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  title_.pack_end(*iconButton("iconClose", ZQColors::getColor("textPowerful"), "history-close", [this] { close(false); }),
                  Gtk::PACK_SHRINK);
  title_.set_size_request(-1, scaledPxTruncated(56));
  // New widgets start hidden, and a rebuild can come long after attach() showed the page.
  title_.show_all();
}

void HistoryPageBase::refresh() {
  // Without a controller the status and version calls below would dereference null.
  if (!attached()) return;
  for (Gtk::Widget* child : body_.get_children()) delete child;
  // Loading is tested before the count, so versions already present stay hidden until it ends. In
  // any other status they are listed if there are any.
  if (status() == ApiCallStatus::loading) {
    body_.pack_start(*Gtk::make_managed<FirstRefresh>(), Gtk::PACK_EXPAND_WIDGET);
  } else if (versionCount() > 0) {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    for (std::size_t i = 0; i < versionCount(); ++i) {
      // The card copies what it shows and its tap keeps only the index. That index is looked up in
      // the list as it stands when the tap is handled, so a change of the list must be followed by
      // an update that rebuilds the cards.
      const VersionView v = version(i);
      Gtk::Widget* card =
          versionCard(v.content, v.bgColor, v.textColor, v.time, [this, i] { onItemTap(i); });
      // Where each version lands, for the end-to-end tests that click them: once that
      // frame is on the screen.
      card->signal_size_allocate().connect([card, i](Gtk::Allocation&) {
        PaintLog::afterPaint(*card, [card, i] {
          int x = 0, y = 0;
          if (Gtk::Widget* top = card->get_toplevel(); top && card->translate_coordinates(*top, 0, 0, x, y)) {
            // Logs the card's centre in the toplevel's coordinates: a card of 300 by 80 at 15, 56
            // gives 165 and 96.
            g_debug("history version %zu at %d %d", i, x + card->get_allocated_width() / 2,
                    y + card->get_allocated_height() / 2);
          }
        });
      });
      list->pack_start(*card, Gtk::PACK_SHRINK);
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Without horizontal scrolling the cards are held to the page's width, so their text wraps
    // instead of widening the list.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*list);
    // A card reached by Tab below the visible part scrolls into view.
    list->set_focus_vadjustment(scroll->get_vadjustment());
    body_.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  } else {
    body_.pack_start(*Gtk::make_managed<LoadingEmpty>("noData"), Gtk::PACK_EXPAND_WIDGET);
  }
  body_.show_all();
}

void HistoryPageBase::onItemTap(std::size_t index) {
  if (!attached() || index >= versionCount()) return;
  // The dialog's id is known only once the call returns, yet its buttons need it. They share this
  // cell, which is filled in afterwards.
  auto alert = std::make_shared<DialogHost::Id>(0);
  *alert = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"), [alert] { DialogUtil::close(*alert); }, LanguageService::tr("confirm"),
      [this, alert, index] {
        DialogUtil::close(*alert);
        if (!attached() || !recover(index)) return;
        // Comes last, because closing may destroy the page.
        close(true);
      },
      LanguageService::tr("history"), DialogAlertOptions{.content = LanguageService::tr("noteRecoverTips")});
}

void HistoryPageBase::onDelete() {
  auto alert = std::make_shared<DialogHost::Id>(0);
  *alert = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"), [alert] { DialogUtil::close(*alert); }, LanguageService::tr("confirm"),
      [this, alert] {
        DialogUtil::close(*alert);
        if (!attached()) return;
        // Shown before the deletion starts, since done can run at once, as when signed out, and
        // must find the overlay there to dismiss.
        DialogUtil::showLoading(std::nullopt, false);
        deleteHistory([this](bool ok) {
          DialogUtil::dismissLoading();
          // The result is false because true stands for a restore. After a refusal the page stays
          // open with its versions.
          if (ok) close(false);
        });
      },
      LanguageService::tr("delete"),
      DialogAlertOptions{.content = LanguageService::tr("noteDelelteHistoryTips"), .destroysData = true});
}

}  // namespace moravin
