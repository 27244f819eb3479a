// Route stack operations, binding scopes and the dialog layers, on real widgets.
#include "framework/ui/navigator.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "components/dialog/dialog_util.h"
#include "framework/registry.h"
#include "framework/ui/dialog_host.h"
#include "res/language/language_service.h"
#include "support/main_loop.h"
#include "utils/platform/window_manager.h"

namespace moravin {
namespace {

// Fixture base for the tests that need a real display. GoogleTest runs SetUpTestSuite once per
// suite, and DialogTest inherits it, so both suites are skipped as a whole when no display can be
// opened.
class UiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtk_init_check reports failure where gtk_init would end the process, so a machine without a
    // display gets a skip. GTEST_SKIP also returns from here, so the gtkmm setup below is not
    // reached.
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    // gtk_init_check sets up the C library alone. The gtkmm type wrappers are normally registered
    // by Gtk::Main or Gtk::Application, and neither is constructed here.
    Gtk::Main::init_gtkmm_internals();
  }
};

// Checks the stack through its names and the scopes through a log: a binding writes "bind x" on
// entry and registers a callback that writes "leave x". The log then gives the exact order of
// entries and exits over the whole run.
TEST_F(UiTest, RouteStackAndBindingScopes) {
  std::vector<std::string> log;
  auto page = [] { return Gtk::make_managed<Gtk::Box>(); };
  auto binding = [&log](const char* name) {
    return [&log, name](RouteScope& scope) {
      log.push_back(std::string("bind ") + name);
      scope.onLeave([&log, name] { log.push_back(std::string("leave ") + name); });
    };
  };
  // Declared after the log, so the window and the navigator it holds are destroyed first, while
  // the log that the callbacks refer to still exists.
  Gtk::Window window;
  auto* nav = Gtk::make_managed<Navigator>("test", std::vector<RouteDef>{
                                                       {"/a", page, binding("a"), RouteTransition::none},
                                                       {"/b", page, binding("b"), RouteTransition::slide},
                                                       {"/c", page, nullptr, RouteTransition::fade}});
  window.add(*nav);
  EXPECT_EQ(Navigator::byId("test"), nav);
  EXPECT_TRUE(nav->push("/a"));
  EXPECT_TRUE(nav->push("/b"));
  // A name with no RouteDef is refused with false and leaves the stack as it was, as the next
  // check shows.
  EXPECT_FALSE(nav->push("/nope"));
  EXPECT_EQ(nav->stackNames(), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_TRUE(nav->back());
  EXPECT_EQ(nav->current(), "/a");
  EXPECT_FALSE(nav->back()) << "the last route stays";
  // Logs "leave a" and nothing for the entry, because /c has a null binding. The stack is then /c,
  // and /c, /b after the push, so offAll adds "leave b" and "bind a" to end the log.
  EXPECT_TRUE(nav->replace("/c"));
  EXPECT_TRUE(nav->push("/b"));
  EXPECT_TRUE(nav->offAll("/a"));
  EXPECT_EQ(nav->stackNames(), (std::vector<std::string>{"/a"}));
  // The routes being replaced leave before the fresh one is entered.
  EXPECT_EQ(log, (std::vector<std::string>{"bind a", "bind b", "leave b", "leave a", "bind b", "leave b", "bind a"}));
}

// A page that listens to window events the way the real pages do, and counts its life.
struct PageCounts {
  int built = 0;
  int destroyed = 0;
  int events = 0;
};

// Registers itself as a raw pointer, so the destructor has to take it off again or the next
// dispatch would call a dead page. The counts are held by reference and must outlive the page.
class ProbePage final : public Gtk::Box, public WindowListener {
 public:
  explicit ProbePage(PageCounts& counts) : counts_(counts) {
    ++counts_.built;
    WindowManager::instance().addListener(this);
  }
  ~ProbePage() override {
    WindowManager::instance().removeListener(this);
    ++counts_.destroyed;
  }
  void onWindowEvent(const std::string&) override { ++counts_.events; }

 private:
  PageCounts& counts_;
};

// Walks one navigator through pushes, back, replace and offAll. After each step the number of live
// pages is compared with the number that hear a window event, so both a leaked page and a listener
// left behind show up.
TEST_F(UiTest, PagesTakenOffTheStackAreDestroyedAndStopListening) {
  // Declared before the window, because pages still on the stack at the end are destroyed with the
  // window and write to these counts.
  PageCounts counts;
  auto page = [&counts]() -> Gtk::Widget* { return Gtk::make_managed<ProbePage>(counts); };
  Gtk::Window window;
  auto* nav = Gtk::make_managed<Navigator>("probe", std::vector<RouteDef>{{"/a", page, nullptr, RouteTransition::none},
                                                                          {"/b", page, nullptr, RouteTransition::slide}});
  window.add(*nav);
  // Each step, then how many pages must be alive once the main loop ran.
  struct Step {
    const char* what;
    std::function<bool()> act;
    int alive;
  };
  // The stack after each step is /a; then /a, /b; then /a; then /b; then /b, /a; then /b, /a, /b;
  // then /a. Its depth gives the expected 1, 2, 1, 1, 2, 3, 1.
  const std::vector<Step> steps = {
      {"push a", [nav] { return nav->push("/a"); }, 1},
      {"push b", [nav] { return nav->push("/b"); }, 2},
      {"back", [nav] { return nav->back(); }, 1},
      {"replace", [nav] { return nav->replace("/b"); }, 1},
      {"push a", [nav] { return nav->push("/a"); }, 2},
      {"push b", [nav] { return nav->push("/b"); }, 3},
      {"offAll", [nav] { return nav->offAll("/a"); }, 1},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.act()) << step.what;
    // Lets queued main loop work run before counting, so a page whose destruction is put off until
    // then is counted as gone.
    test::pumpPending();
    EXPECT_EQ(counts.built - counts.destroyed, step.alive) << step.what;
    // Reset for each step, so one dispatch yields one event per listening page. Covered pages
    // count too: after "push b" the expected number is 2, not 1.
    counts.events = 0;
    WindowManager::instance().dispatch("focus");
    EXPECT_EQ(counts.events, step.alive) << step.what << ": only the pages on the stack hear the window";
  }
}

// A controller a route binding registers; counts how many are alive.
class ProbeController final : public Controller {
 public:
  explicit ProbeController(int& alive) : alive_(alive) { ++alive_; }
  ~ProbeController() override { --alive_; }
  int taps = 0;

 private:
  int& alive_;
};

// Enters a route that is already on the stack, in three ways. The controller is registered by
// type, so if the old entry's leave callback ran after the new entry's binding, it would remove
// the controller the fresh page had just received.
TEST_F(UiTest, ReenteringARouteOnTheStackKeepsItsFreshController) {
  int alive = 0;
  std::vector<ProbeController*> seen;  // the controller each built page found
  // The page looks its controller up while it is being built, so the binding must have run by
  // then. The pointers are kept to compare with what is registered afterwards.
  auto page = [&seen]() -> Gtk::Widget* {
    seen.push_back(Registry::instance().find<ProbeController>());
    return Gtk::make_managed<Gtk::Box>();
  };
  auto binding = [&alive](RouteScope& scope) {
    Registry::instance().lazyPut<ProbeController>([&alive] { return std::make_unique<ProbeController>(alive); });
    scope.onLeave([] { Registry::instance().remove<ProbeController>(); });
  };
  Gtk::Window window;
  // "/other" has neither page builder nor binding, so pushing it adds nothing to seen and leaves
  // the registration alone.
  auto* nav = Gtk::make_managed<Navigator>("reenter", std::vector<RouteDef>{{"/", page, binding, RouteTransition::none},
                                                                            {"/other", nullptr, nullptr, RouteTransition::slide}});
  window.add(*nav);
  ASSERT_TRUE(nav->push("/"));
  const std::vector<std::pair<const char*, std::function<bool()>>> reentries = {
      {"replace on itself", [nav] { return nav->replace("/"); }},
      {"offAll while showing", [nav] { return nav->offAll("/"); }},
      {"offAll under another route", [nav] { return nav->push("/other") && nav->offAll("/"); }},
  };
  for (const auto& [what, act] : reentries) {
    ASSERT_TRUE(act()) << what;
    test::pumpPending();
    ProbeController* registered = Registry::instance().find<ProbeController>();
    ASSERT_NE(registered, nullptr) << what << ": the fresh page's controller was removed";
    // The same pointer means that the page built last and the registry share one controller.
    // Together with alive == 1 below, it shows that the former controller was destroyed and not
    // merely replaced.
    EXPECT_EQ(registered, seen.back()) << what;
    EXPECT_FALSE(registered->closed()) << what;
    EXPECT_EQ(alive, 1) << what;
    ++registered->taps;  // what the fresh page does on its next tap
  }
  // The registry outlives this test while the controller refers to the local alive counter, so the
  // controller has to go before the counter does.
  Registry::instance().remove<ProbeController>();
}

TEST_F(UiTest, RouteParametersReachBindingAndPage) {
  std::vector<Navigator::Parameters> seen;
  // Captured by reference before the navigator exists. The binding and the page builder first run
  // on a push, and by then the pointer is set.
  Navigator* nav = nullptr;
  auto page = [&] {
    seen.push_back(nav->parameters());
    return Gtk::make_managed<Gtk::Box>();
  };
  Gtk::Window window;
  nav = Gtk::make_managed<Navigator>(
      "params", std::vector<RouteDef>{{"/a", page, [&](RouteScope&) { seen.push_back(nav->parameters()); },
                                       RouteTransition::none}});
  window.add(*nav);
  // The query is split before it is decoded, so %26 becomes an "&" inside the text value and
  // starts no new pair. A key without "=" gets an empty value, an empty key is kept, and the
  // invalid escape %zz stays as written.
  EXPECT_TRUE(nav->push("/a?payload=event-1&text=a%20b%26c&flag&=x&bad=%zz"));
  const Navigator::Parameters expected{
      {"payload", "event-1"}, {"text", "a b&c"}, {"flag", ""}, {"", "x"}, {"bad", "%zz"}};
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], expected);  // while binding
  EXPECT_EQ(seen[1], expected);  // while building the page
  EXPECT_EQ(nav->parameters(), expected);
  EXPECT_EQ(nav->current(), "/a");
  // The same route is now on the stack twice, and parameters belong to the entry, not to the
  // route: this one has none, and going back brings the first entry's payload into view again.
  EXPECT_TRUE(nav->push("/a"));
  EXPECT_TRUE(nav->parameters().empty());
  EXPECT_TRUE(nav->back());
  EXPECT_EQ(nav->parameters().at("payload"), "event-1");
  EXPECT_FALSE(nav->push("/b?payload=1"));
}

// Puts a DialogHost over an overlay with an empty box as its page and makes it the root host,
// which is how the DialogUtil calls in the tests reach host_. The host is declared last, so it is
// destroyed before the overlay it was built on.
class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    window_.add(overlay_);
    overlay_.add(*Gtk::make_managed<Gtk::Box>());
    host_ = std::make_unique<DialogHost>(overlay_);
    DialogHost::setRoot(host_.get());
  }
  // Runs before the members are destroyed, so the root pointer is cleared while the host still
  // exists and does not dangle into the next test.
  void TearDown() override { DialogHost::setRoot(nullptr); }
  Gtk::Window window_;
  Gtk::Overlay overlay_;
  std::unique_ptr<DialogHost> host_;
};

TEST_F(DialogTest, LoadingOverlayIsSingleAndDismissClosesOnlyItself) {
  DialogUtil::showLoading();
  DialogUtil::showLoading();
  EXPECT_EQ(host_->count(), 1u);
  EXPECT_TRUE(DialogUtil::loadingShown());
  // Another dialog opened on top must survive dismissLoading.
  DialogUtil::showCupertinoAlertDialog("", nullptr, "OK", nullptr, "title");
  DialogUtil::dismissLoading();
  EXPECT_FALSE(DialogUtil::loadingShown());
  EXPECT_EQ(host_->count(), 1u);
  EXPECT_EQ(host_->topTag(), "alert");
  DialogUtil::dismissLoading();  // nothing shown: no effect
  EXPECT_EQ(host_->count(), 1u);
  // The back key leaves the alert open: the alert and the new loading overlay make the 2 layers
  // counted below, and a closed alert would leave 1.
  DialogUtil::onBackKey();
  DialogUtil::showLoading();
  EXPECT_EQ(host_->count(), 2u);
}

// The texts of every label under `widget`, in tree order.
void collectLabels(Gtk::Widget& widget, std::vector<std::string>& out) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out.push_back(label->get_text());
  // A label is not a container, so recursion ends there. get_children leaves out a container's
  // internal children, so labels inside those are not collected.
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collectLabels(*child, out);
  }
}

TEST_F(DialogTest, LoadingOverlayShowsTheTranslatedLoadingTextByDefault) {
  struct Case {
    // No content means the translated default text. With showContent false the overlay is expected
    // to hold no label at all, hence the empty list in the last case.
    std::optional<std::string> content;
    bool showContent;
    std::vector<std::string> expected;
  };
  DialogUtil::dismissLoading();  // an overlay an earlier test left on its own host
  const std::string loading = LanguageService::tr("loading");
  ASSERT_NE(loading, "loading") << "the key itself must not show";
  const std::vector<Case> cases = {
      {std::nullopt, true, {loading}},
      {std::string("Signing in"), true, {"Signing in"}},
      {std::nullopt, false, {}},
  };
  for (const Case& c : cases) {
    DialogUtil::showLoading(c.content, c.showContent);
    ASSERT_NE(host_->topLayer(), nullptr);
    std::vector<std::string> texts;
    collectLabels(*host_->topLayer(), texts);
    EXPECT_EQ(texts, c.expected) << c.content.value_or("(default)");
    // The overlay is single, so it has to be taken down before the next case can show one with its
    // own text.
    DialogUtil::dismissLoading();
  }
}

// A widget that counts its destruction.
class ProbeLayer final : public Gtk::Box {
 public:
  explicit ProbeLayer(int& destroyed) : destroyed_(destroyed) {}
  ~ProbeLayer() override { ++destroyed_; }

 private:
  int& destroyed_;
};

// A closed layer is gone with everything in it, also when it is closed from a
// handler of its own (a button inside the card), and the overlay keeps only the page.
TEST_F(DialogTest, ClosedLayersAreDestroyed) {
  // Reaches 3: one probe is a layer itself, one sits inside the card and one is the content of a
  // common dialog.
  int destroyed = 0;
  auto* plain = Gtk::make_managed<ProbeLayer>(destroyed);
  const DialogHost::Id first = host_->open(plain);
  auto* card = Gtk::make_managed<Gtk::Box>();
  card->add(*Gtk::make_managed<ProbeLayer>(destroyed));
  auto* button = Gtk::make_managed<Gtk::Button>("close");
  card->add(*button);
  const DialogHost::Id second = host_->open(card);
  // Closes the layer that holds the button and then uses the button again. This works only if
  // close puts the destruction off until the handler has returned, which is why the test pumps the
  // main loop before it expects the probes gone.
  button->signal_clicked().connect([&, second] {
    host_->close(second);
    button->set_label("still here while its handler runs");
  });
  const DialogHost::Id third = DialogUtil::showCommonDialog(Rgba{}, Gtk::make_managed<ProbeLayer>(destroyed));

  host_->close(first);
  button->clicked();
  DialogUtil::close(third);
  // The host forgets its layers at once, although their widgets may still await destruction in the
  // main loop.
  EXPECT_EQ(host_->count(), 0u);
  ASSERT_TRUE(test::pumpUntil([&] { return destroyed == 3; }));
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(overlay_.get_children().size(), 1u);
}

TEST_F(DialogTest, ResultsReachTheOpenerOnce) {
  int closed = 0;
  std::any got;
  auto id = DialogUtil::showCommonDialog(Rgba{}, Gtk::make_managed<Gtk::Box>(), {}, [&](std::any r) {
    ++closed;
    got = r;
  });
  EXPECT_TRUE(host_->isOpen(id));
  // Wrapped in std::string on purpose: a bare literal would be stored in the std::any as const
  // char*, and the any_cast to std::string below would throw.
  DialogUtil::close(id, std::string("picked"));
  // The id is already closed, so this call must neither run the callback again nor overwrite
  // "picked".
  DialogUtil::close(id, std::string("again"));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(std::any_cast<std::string>(got), "picked");
}

// A left-button click released on `widget` (the barrier of a dialog layer).
void clickOn(Gtk::Widget& widget) {
  // The event needs the widget's GdkWindow, which exists once it is realized. A failed ASSERT
  // leaves this helper alone; the calling test carries on.
  ASSERT_TRUE(test::pumpUntil([&] { return widget.get_realized(); }));
  GdkEvent* ev = gdk_event_new(GDK_BUTTON_RELEASE);
  ev->button.button = 1;
  // The event owns a reference to its window and gdk_event_free drops it, so one is taken here;
  // otherwise the widget's own window would lose a reference.
  ev->button.window = widget.get_window() ? GDK_WINDOW(g_object_ref(widget.get_window()->gobj())) : nullptr;
  // Delivers the event straight to this widget, without finding a target by coordinates or passing
  // it on to parents. No press comes first, so the barrier has to react to the release.
  widget.event(ev);
  gdk_event_free(ev);
}

Gtk::Widget& barrierOf(Gtk::Widget* layer) {
  // A common card's layer is an overlay whose main child is the barrier.
  if (auto* overlay = dynamic_cast<Gtk::Overlay*>(layer)) return *overlay->get_child();
  // Other layers, such as a positioned card's, take the outside click themselves.
  return *layer;
}

// Goes through the outside click for each kind of card: the callback runs in any case, a common
// card closes if it is barrierDismissible, a positioned card closes by default, and
// outsideMayClose can hold back either.
TEST_F(DialogTest, OutsideTaps) {
  window_.show_all();
  int outside = 0;
  DialogCommonOptions keep;
  keep.onClickOutside = [&] { ++outside; };
  auto id = DialogUtil::showCommonDialog(Rgba{}, Gtk::make_managed<Gtk::Box>(), keep);
  clickOn(barrierOf(host_->topLayer()));
  test::pumpPending();
  EXPECT_EQ(outside, 1);
  EXPECT_TRUE(host_->isOpen(id)) << "not dismissible: the callback runs, the card stays";
  DialogUtil::close(id);

  DialogCommonOptions dismiss;
  dismiss.barrierDismissible = true;
  id = DialogUtil::showCommonDialog(Rgba{}, Gtk::make_managed<Gtk::Box>(), dismiss);
  clickOn(barrierOf(host_->topLayer()));
  test::pumpPending();
  EXPECT_FALSE(host_->isOpen(id));

  // A positioned card always closes on an outside tap, after its callback.
  std::vector<std::string> order;
  DialogPositionOptions pos;
  pos.onClickOutside = [&] { order.push_back("callback"); };
  id = DialogUtil::showPositionDialog(Gtk::make_managed<Gtk::Box>(), std::nullopt, 10, 10, 200, pos,
                                      [&](std::any) { order.push_back("closed"); });
  clickOn(barrierOf(host_->topLayer()));
  test::pumpPending();
  EXPECT_EQ(order, (std::vector<std::string>{"callback", "closed"}));
  // Unless its save failed: then the card stays, for the positioned and the common card.
  bool saved = false;
  DialogPositionOptions failing;
  // Asked again at each click and reads saved by reference, so the first click leaves the card
  // open and the second, after saved turns true, closes it.
  failing.outsideMayClose = [&] { return saved; };
  id = DialogUtil::showPositionDialog(Gtk::make_managed<Gtk::Box>(), std::nullopt, 10, 10, 200, failing);
  clickOn(barrierOf(host_->topLayer()));
  test::pumpPending();
  EXPECT_TRUE(host_->isOpen(id));
  saved = true;
  clickOn(barrierOf(host_->topLayer()));
  test::pumpPending();
  EXPECT_FALSE(host_->isOpen(id));
  DialogCommonOptions failingCommon;
  // Without this flag the card would stay open anyway, and the check would say nothing about
  // outsideMayClose.
  failingCommon.barrierDismissible = true;
  failingCommon.outsideMayClose = [&] { return saved; };
  saved = false;
  id = DialogUtil::showCommonDialog(Rgba{}, Gtk::make_managed<Gtk::Box>(), failingCommon);
  clickOn(barrierOf(host_->topLayer()));
  test::pumpPending();
  EXPECT_TRUE(host_->isOpen(id));
  DialogUtil::close(id);
  id = DialogUtil::showPositionDialog(Gtk::make_managed<Gtk::Box>(), 50.0, 10, 10, 200);
  clickOn(barrierOf(host_->topLayer()));
  test::pumpPending();
  EXPECT_FALSE(host_->isOpen(id));
}

// The first widget under `widget` that carries the style class, depth first.
Gtk::Widget* withClass(Gtk::Widget& widget, const char* cssClass) {
  // The widget itself is tested before its children, so an outer match wins over a nested one.
  // Null means that nothing in the tree has the class.
  if (widget.get_style_context()->has_class(cssClass)) return &widget;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (Gtk::Widget* found = withClass(*child, cssClass)) return found;
    }
  }
  return nullptr;
}

// Cards given a size keep it whatever their content asks; the loading box is at most
// 100 x 100 and shrinks its text before it ellipsises it.
TEST_F(DialogTest, CardsAreAllocatedExactlyTheirGivenSize) {
  window_.set_default_size(1200, 900);
  window_.show_all();
  // Asks for 900 x 800 as a minimum, more than either card is given. A plain GTK container would
  // grow to fit its child, so the exact sizes below show that the card does not pass the request
  // on.
  const auto huge = [] {
    auto* big = Gtk::make_managed<Gtk::Box>();
    big->set_size_request(900, 800);
    return big;
  };
  const auto allocated = [&](const char* cssClass) {
    if (!test::pumpUntil([&] {
          Gtk::Widget* card = host_->topLayer() ? withClass(*host_->topLayer(), cssClass) : nullptr;
          // GTK reports a width of 1 for a widget that has not been laid out yet, so anything
          // above 1 means a real allocation.
          return card && card->get_allocated_width() > 1;
        })) {
      // The lambda returns a value, so ASSERT macros, which return void, cannot be used. The
      // failure is recorded and 0 x 0 makes the caller's comparison fail as well.
      ADD_FAILURE() << "no " << cssClass << " was allocated";
      return std::pair{0, 0};
    }
    Gtk::Widget* card = withClass(*host_->topLayer(), cssClass);
    return std::pair{card->get_allocated_width(), card->get_allocated_height()};
  };

  DialogCommonOptions common;
  common.width = 300;
  common.height = 200;
  DialogUtil::showCommonDialog(Rgba{}, huge(), common);
  EXPECT_EQ(allocated("common-card"), (std::pair{300, 200}));
  DialogUtil::closeTop();

  // The third value is the height and the last one before the options is the width, so 150.0 and
  // 250 give the pair 250, 150.
  DialogUtil::showPositionDialog(huge(), 150.0, 20, 20, 250);
  EXPECT_EQ(allocated("position-card"), (std::pair{250, 150}));
  DialogUtil::closeTop();

  DialogUtil::dismissLoading();
  DialogUtil::showLoading(std::string("Signing in to the account with a very long description of what happens"));
  EXPECT_EQ(allocated("loading-box"), (std::pair{100, 100}));
  // dynamic_cast of a null pointer is null, so a missing label and a widget of another type both
  // end at the ASSERT below.
  auto* text = dynamic_cast<Gtk::Label*>(withClass(*host_->topLayer(), "loading-text"));
  ASSERT_NE(text, nullptr);
  test::pumpPending();
  EXPECT_TRUE(text->get_layout()->is_ellipsized()) << "too long even at the smallest size";
  const Pango::AttrList attrs = text->get_attributes();
  ASSERT_TRUE(attrs.gobj() != nullptr);
  // The C function takes a non-const list, hence the cast; the list is only read. The iterator
  // starts on the first range of the text, and that range's size attribute is the one compared.
  PangoAttrIterator* it = pango_attr_list_get_iterator(const_cast<PangoAttrList*>(attrs.gobj()));
  const PangoAttribute* size = pango_attr_iterator_get(it, PANGO_ATTR_SIZE);
  ASSERT_NE(size, nullptr);
  // Pango stores font sizes in units of 1/PANGO_SCALE point, so the smallest font size has to be
  // scaled before it can be compared.
  EXPECT_EQ(reinterpret_cast<const PangoAttrInt*>(size)->value, DialogUtil::kLoadingMinFont * PANGO_SCALE);
  // The iterator is allocated by Pango and has to be freed by hand, while the size attribute is
  // only borrowed from the list.
  pango_attr_iterator_destroy(it);
  DialogUtil::dismissLoading();

  // A short text keeps the largest size.
  DialogUtil::showLoading(std::string("OK"));
  EXPECT_EQ(allocated("loading-box"), (std::pair{100, 100}));
  test::pumpPending();
  text = dynamic_cast<Gtk::Label*>(withClass(*host_->topLayer(), "loading-text"));
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->get_layout()->is_ellipsized());
  DialogUtil::dismissLoading();
}

}  // namespace
}  // namespace moravin
