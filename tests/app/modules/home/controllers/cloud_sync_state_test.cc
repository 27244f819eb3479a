/*
 * Checks the cloud button's state: which image it shows, when it can be pressed, which banners a
 * finished sync brings and what a returning network sends off. The state reaches the outside only
 * through a Port of callbacks, which Fakes fills with plain flags and two logs. The tests feed it
 * events such as onSyncStart(), onSyncComplete(), onConnectivity() and onWsConnect(), then compare
 * the image, the change signals and the logs. A completion follows a start here, as the state
 * counts as syncing in between.
 */
#include "modules/home/controllers/cloud_sync_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moravin::test {
namespace {

// The defaults describe a signed-in user with network and socket up and nothing unsent, so a test
// sets only what its case changes.
struct Fakes {
  bool ws = true;
  bool online = true;
  bool signedIn = true;
  bool data = false;
  bool events = false;
  bool notes = false;
  std::vector<std::string> syncs;
  std::vector<std::string> banners;

  // The callbacks keep a pointer to this object, so it must not move and has to outlive the state
  // made from the port. The tests declare it before the state for that reason.
  CloudSyncState::Port port() {
    CloudSyncState::Port p;
    // The kinds arrive as a sum of bits: 1 for day items, 2 for events and 4 for notes. A request
    // for a tip is logged after the number.
    p.needSync = [this](int kinds, bool tip) { syncs.push_back(std::to_string(kinds) + (tip ? " tip" : "")); };
    p.wsConnected = [this] { return ws; };
    p.online = [this] { return online; };
    p.signedIn = [this] { return signedIn; };
    p.unsyncedData = [this] { return data; };
    p.unsyncedEvents = [this] { return events; };
    p.unsyncedNotes = [this] { return notes; };
    p.banner = [this](bool ok, const std::string& text) { banners.push_back((ok ? "ok: " : "failed: ") + text); };
    p.translate = [](const std::string& key) {
      if (key == "syncSuccess") return std::string("Upload %d records. Download %d records.");
      if (key == "syncSuccess_one_other") return std::string("Upload %d record. Download %d records.");
      if (key == "syncSuccessEmpty") return std::string("Your data is up to date.");
      // Other keys come back unchanged, so a failure banner shows the key that was looked up.
      return key;
    };
    return p;
  }
};

TEST(CloudSyncState, ImageFollowsSyncNetworkAndSocket) {
  struct Case {
    bool syncing;
    bool online;
    bool ws;
    const char* image;
  };
  // A missing network or socket outweighs a running sync: the border image appears only when both
  // are there.
  const Case cases[] = {
      {false, true, true, "iconvCloud"},        {false, true, false, "iconvCloudq"},
      {false, false, true, "iconvCloudq"},      {true, true, true, "iconvCloudBorder"},
      {true, false, true, "iconvCloudq"},       {true, true, false, "iconvCloudq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.image) + (c.syncing ? " syncing" : "") + (c.online ? " online" : "") +
                 (c.ws ? " ws" : ""));
    Fakes fakes;
    fakes.online = c.online;
    fakes.ws = c.ws;
    CloudSyncState state(fakes.port());
    int changes = 0;
    state.signalChanged().connect([&changes] { ++changes; });
    if (c.syncing) {
      state.onSyncStart();
      state.onSyncStart();  // a second start changes nothing
    }
    EXPECT_EQ(state.image(), c.image);
    // Depends on the sync alone. Syncing while offline shows iconvCloudq, the same image as when
    // idle, yet the button is disabled.
    EXPECT_EQ(state.enabled(), !c.syncing);
    // The start is signalled even where the image stays the same, because enabled() has changed.
    EXPECT_EQ(changes, c.syncing ? 1 : 0);
  }
}

TEST(CloudSyncState, BannerOnlyForSyncsThatAskedForATip) {
  struct Case {
    const char* name;
    CloudSyncState::Result result;
    std::vector<std::string> banners;
  };
  // A result lists the tip flag, the downloads, the uploads and the success flag in this order,
  // while the text names the uploads first. {true, 2, 1, true} thus reads "Upload 1 record.
  // Download 2 records.", and a missing count is shown as 0. On failure the counts play no part,
  // and the two last flags choose a more exact message.
  const Case cases[] = {
      {"nothing moved", {true, std::nullopt, std::nullopt, true}, {"ok: Your data is up to date."}},
      {"counts of zero", {true, 0, 0, true}, {"ok: Your data is up to date."}},
      {"three up, none down: upload first", {true, std::nullopt, 3, true},
       {"ok: Upload 3 records. Download 0 records."}},
      {"two down, one up", {true, 2, 1, true}, {"ok: Upload 1 record. Download 2 records."}},
      {"failed", {true, 5, 5, false}, {"failed: syncFailed"}},
      {"failed at a listener not the user's own", {true, 0, 0, false, true}, {"failed: serviceNotOwn"}},
      {"failed at a service older than the program", {true, 0, 0, false, false, true}, {"failed: serviceOutdated"}},
      {"no tip: no banner", {false, 3, 3, true}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes fakes;
    CloudSyncState state(fakes.port());
    state.onSyncStart();
    ASSERT_TRUE(state.isSyncing());
    state.onSyncComplete(c.result);
    EXPECT_FALSE(state.isSyncing());
    EXPECT_EQ(fakes.banners, c.banners);
  }
}

// A sync the program ran by itself (a notice, a retry) asked for no tip, but one that met a
// service older than the program says so: once while the syncs keep meeting it, again
// after one ended otherwise, and whenever a sync asked for a tip.
TEST(CloudSyncState, ASyncThatMeetsAnOlderServiceSaysSoUnasked) {
  // The first flag asks for a tip and the last one marks the older service; only outdatedAsked
  // sets both.
  const CloudSyncState::Result outdated{false, 0, 0, false, false, true};
  const CloudSyncState::Result outdatedAsked{true, 0, 0, false, false, true};
  const CloudSyncState::Result done{false, 0, 0, true};
  const CloudSyncState::Result failed{false, 0, 0, false};
  struct Case {
    const char* name;
    std::vector<CloudSyncState::Result> syncs;
    std::size_t banners;
  };
  // In the third case the first sync tells, the second tells because it was asked to, and the last
  // stays quiet, which makes 2. In the fourth, done and failed each end the quiet spell, so all
  // three outdated syncs tell.
  const Case cases[] = {
      {"a sync alone meets it", {outdated}, 1},
      {"told once while it lasts", {outdated, outdated, outdated}, 1},
      {"a press says it again", {outdated, outdatedAsked, outdated}, 2},
      {"told again after a sync ended otherwise", {outdated, done, outdated, failed, outdated}, 3},
      {"other failures alone stay quiet", {failed, done}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes fakes;
    CloudSyncState state(fakes.port());
    for (const CloudSyncState::Result& result : c.syncs) {
      state.onSyncStart();
      state.onSyncComplete(result);
    }
    // Builds the expected text c.banners times, so a banner with any other wording fails the check
    // as well.
    EXPECT_EQ(fakes.banners, std::vector<std::string>(c.banners, "failed: serviceOutdated"));
  }
}

TEST(CloudSyncState, BackOnlineSyncsExactlyTheKindsWithUnsentChanges) {
  struct Case {
    const char* name;
    bool data, events, notes, signedIn;
    std::vector<std::string> syncs;
  };
  // The number is the sum of the unsent kinds: day items and notes give 1 + 4 = 5, all three give
  // 7. They go out as one request, not one for each kind.
  const Case cases[] = {
      {"nothing unsent", false, false, false, true, {}},
      {"day items and notes", true, false, true, true, {"5 tip"}},
      {"events only", false, true, false, true, {"2 tip"}},
      {"everything", true, true, true, true, {"7 tip"}},
      {"signed out: nothing", true, true, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes fakes;
    // Stays false to the end of the turn, so the later iconvCloud shows that the state goes by
    // what onConnectivity() told it and does not ask the port again.
    fakes.online = false;
    fakes.data = c.data;
    fakes.events = c.events;
    fakes.notes = c.notes;
    fakes.signedIn = c.signedIn;
    CloudSyncState state(fakes.port());
    state.onConnectivity(false);  // losing the network starts nothing
    EXPECT_TRUE(fakes.syncs.empty());
    EXPECT_EQ(state.image(), "iconvCloudq");
    state.onConnectivity(true);
    EXPECT_EQ(fakes.syncs, c.syncs);
    // Holds for the signed-out case too: the image follows the connection even when no sync is
    // started.
    EXPECT_EQ(state.image(), "iconvCloud");
  }
}

TEST(CloudSyncState, SocketMessagesChangeTheImageOnlyWhenTheStatusChanges) {
  Fakes fakes;
  // The state starts out from this value; the messages below then change the image although the
  // flag stays false.
  fakes.ws = false;
  CloudSyncState state(fakes.port());
  int changes = 0;
  state.signalChanged().connect([&changes] { ++changes; });
  // Repeats the status the state already has, so no signal may follow.
  state.onWsConnect(false);
  EXPECT_EQ(changes, 0);
  state.onWsConnect(true);
  EXPECT_EQ(state.image(), "iconvCloud");
  state.onWsConnect(false);
  EXPECT_EQ(state.image(), "iconvCloudq");
  // One signal for the socket coming up and one for it going down again.
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace moravin::test
