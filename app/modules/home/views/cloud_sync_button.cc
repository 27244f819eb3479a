/*
 * Stacks a fixed outline, a pressable cloud and a small arrow, and updates the last two from one
 * CloudSyncState. The state reaches the services and hooks through its port, and is fed by the
 * listen hook and by ConnectService's online changes. Its change signal runs refresh(), which sets
 * the cloud's picture, its sensitivity and the arrow together. While a sync runs, turn_ advances
 * the angle at which drawSpinner() paints the arrow.
 */
#include "modules/home/views/cloud_sync_button.h"

#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>

#include <cmath>

#include "components/common/widget_place_log.h"
#include "init/constants.h"
#include "modules/home/views/home_icon_style.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"
#include "services/auth/auth_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/connect/connect_service.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {


constexpr double kTurnMs = 600;  // one full clockwise turn of the syncing arrow

Gtk::Image* cloudImage(const std::string& key, int width) {
  return ZQImageLoader::getImage(key, ZQColors::getColor("titleText"), ImageFormat::png, scaledPx(width), scaledPx(width));
}

}  // namespace

// One set for the whole program, built on the first call. The port looks needSync and wsConnected
// up at each use, so they may be installed after a button exists; listen is read once, in the
// constructor, and must be set before it.
CloudSyncButton::Hooks& CloudSyncButton::hooks() {
  static Hooks hooks;
  return hooks;
}

// The lambdas capture nothing and look each service up when called, so the port depends on no
// button. An absent service counts as offline, signed out or without unsent changes.
CloudSyncState::Port CloudSyncButton::appPort() {
  CloudSyncState::Port port;
  port.needSync = [](int kinds, bool showTip) {
    if (hooks().needSync) hooks().needSync(kinds, showTip);
  };
  port.wsConnected = [] { return hooks().wsConnected && hooks().wsConnected(); };
  port.online = [] {
    const ConnectService* connect = ConnectService::maybe();
    return connect != nullptr && connect->isOnline();
  };
  port.signedIn = [] {
    const AuthService* auth = AuthService::maybe();
    return auth != nullptr && auth->isSignedIn();
  };
  port.unsyncedData = [] {
    const CalendarDataService* s = CalendarDataService::maybe();
    return s != nullptr && s->isUnsyncDataExist();
  };
  port.unsyncedEvents = [] {
    const CalendarEventService* s = CalendarEventService::maybe();
    return s != nullptr && s->isUnsyncDataExist();
  };
  port.unsyncedNotes = [] {
    const CalendarNoteService* s = CalendarNoteService::maybe();
    return s != nullptr && s->isUnsyncDataExist();
  };
  port.banner = [](bool success, const std::string& text) {
    const double top = statusBarHeight + 8;
    success ? ToastUtil::syncSuccess(text, top) : ToastUtil::syncFailed(text, top);
  };
  port.translate = [](const std::string& key) { return LanguageService::tr(key); };
  return port;
}

CloudSyncButton::CloudSyncButton(std::function<void()> onPress, CloudSyncState::Port port)
    : state_(std::make_unique<CloudSyncState>(std::move(port))),
      onPress_(std::move(onPress)),
      turn_(spinner_, [this](gint64 frameTimeUs) {
        // The angle comes from the frame time alone, so no start time is kept and late frames
        // don't slow the turn: 750000 us is 750 ms or 1.25 turns, whose fraction 0.25 gives a
        // quarter turn.
        angle_ = std::fmod(frameTimeUs / 1000.0 / kTurnMs, 1.0) * 2 * M_PI;
        spinner_.queue_draw();
        return true;
      }) {
  set_name("home-cloud");
  button_.set_name("home-cloud-button");  // where the keyboard lands on it
  set_size_request(scaledPx(48), scaledPx(48));
  auto* outline = cloudImage("iconvCloudBorder", 24);
  outline->set_halign(Gtk::ALIGN_CENTER);
  outline->set_valign(Gtk::ALIGN_CENTER);
  add(*outline);

  HomeIconStyle::ensureInstalled();
  button_.set_relief(Gtk::RELIEF_NONE);
  button_.set_focus_on_click(false);
  button_.get_style_context()->add_class("home-icon-button");
  button_.set_size_request(scaledPx(30), scaledPx(30));
  button_.set_halign(Gtk::ALIGN_CENTER);
  button_.set_valign(Gtk::ALIGN_CENTER);
  button_.signal_clicked().connect([this] {
    if (state_->enabled() && onPress_) onPress_();
  });
  // The overlay clips each child it lays over the outline to the child's own box, and the
  // focus ring lies just outside the button's: the button lies in a box as large as the
  // whole square, where its ring has room.
  auto* ringRoom = Gtk::make_managed<Gtk::Box>();
  ringRoom->pack_start(button_, true, false);
  add_overlay(*ringRoom);
  WidgetPlaceLog::follow(button_, "cloud sync button");

  // Tinted like the cloud: the plain picture is dark and vanished on the dark variant.
  spinnerImage_ = ZQImageLoader::render(ZQImages::getImgPath("iconvCloudSync"), scaledPx(16), scaledPx(16),
                                        ZQColors::getColor("titleText"));
  spinner_.set_size_request(scaledPx(16), scaledPx(16));
  spinner_.set_halign(Gtk::ALIGN_END);
  spinner_.set_valign(Gtk::ALIGN_END);
  spinner_.set_margin_end(scaledPx(5));
  spinner_.set_margin_bottom(scaledPx(9));
  spinner_.signal_draw().connect(sigc::mem_fun(*this, &CloudSyncButton::drawSpinner));
  add_overlay(spinner_);
  // The arrow lies partly over the button: before scaling, the button spans 9 to 39 of the 48
  // square both ways, the arrow 27 to 43 across and 23 to 39 down. Clicks there must reach the
  // button.
  set_overlay_pass_through(spinner_, true);
  // Keeps show_all_children() below from showing the arrow while idle; refresh() decides that.
  spinner_.set_no_show_all(true);

  lifetime_.add(state_->signalChanged().connect([this] { refresh(); }));
  if (const auto& listen = hooks().listen) lifetime_.add(listen(*state_));
  if (auto* connect = ConnectService::maybe()) {
    lifetime_.add(connect->signalOnlineChanged().connect([this](bool online) { state_->onConnectivity(online); }));
  }
  show_all_children();
  refresh();
}

// lifetime_ is declared last and so destroyed first, while the state and widgets its callbacks use
// still exist.
CloudSyncButton::~CloudSyncButton() = default;

void CloudSyncButton::refresh() {
  button_.set_image(*cloudImage(state_->image(), 24));
  button_.set_sensitive(state_->enabled());
  // The arrow's visibility still tells the previous state here, so only a start or end of syncing
  // is logged; this must stay ahead of show() and hide().
  if (state_->isSyncing() != spinner_.get_visible()) {
    Logger::debug("home", "cloud sync button: {}", state_->isSyncing() ? "syncing" : "idle");
  }
  // The arrow turns only while a sync runs and the button is on screen.
  if (state_->isSyncing()) {
    spinner_.show();
    turn_.start();
  } else {
    spinner_.hide();
    turn_.stop();
  }
}

bool CloudSyncButton::drawSpinner(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!spinnerImage_) return false;
  const double w = spinner_.get_allocated_width();
  const double h = spinner_.get_allocated_height();
  // With the origin in the middle of the area, the picture drawn from minus half its size turns
  // about its own centre.
  cr->translate(w / 2, h / 2);
  cr->rotate(angle_);
  Gdk::Cairo::set_source_pixbuf(cr, spinnerImage_, -spinnerImage_->get_width() / 2.0,
                                -spinnerImage_->get_height() / 2.0);
  cr->paint();
  return true;
}

}  // namespace moravin
