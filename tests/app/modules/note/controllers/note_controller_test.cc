/*
 * Tests the note list: which notes it shows and in what order, when it reloads, and how many
 * columns it lays out. Notes are written through the real note service of the base fixture, and
 * the controller reads them back from there. Reloads arrive later through the main loop, so tests
 * pump it before they look at a changed list.
 */
#include "modules/note/controllers/note_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/registry.h"
#include "support/main_loop.h"
#include "tests/app/services/calendar/data_services_fixture.h"
#include "tests/fakes/fake_sync_service.h"

namespace moravin::test {
namespace {

class NoteControllerTest : public DataServicesTest {
 protected:
  void SetUp() override {
    DataServicesTest::SetUp();
    sync_ = &FakeSyncService::install();
  }
  void TearDown() override {
    // The controller holds a raw pointer to the note service, so it has to go before the base
    // fixture takes its services down.
    Registry::instance().clear();
    DataServicesTest::TearDown();
  }
  // The id doubles as the title. The defaults make an active note of sub-account 0; status 2
  // stands for a deleted one.
  void note(const std::string& id, const std::string& mdate, std::int64_t uid = 0, std::int64_t status = 1) {
    auto n = std::make_shared<NoteTable>();
    n->nt_unique_id = id;
    n->nt_status = status;
    n->nt_title = id;
    n->nt_mdate = mdate;
    n->u_id = uid;
    notes_->updateAndSaveNote(n);
  }
  NoteController& tab() {
    NoteController::Deps deps;
    deps.notes = notes_.get();
    // Reads the fixture's flag when the controller asks, so a test sets shared_ before it calls
    // tab().
    deps.sharedMember = [this] { return shared_; };
    return Registry::instance().put(std::make_unique<NoteController>(std::move(deps)));
  }
  static std::vector<std::string> ids(const NoteController& c) {
    std::vector<std::string> out;
    for (const auto& n : c.notes()) out.push_back(n->nt_unique_id.value_or(""));
    return out;
  }

  FakeSyncService* sync_ = nullptr;
  bool shared_ = false;
};

TEST_F(NoteControllerTest, ListsActiveNotesNewestFirstAndTheSubAccountForSharedMembers) {
  // Stored out of date order, so the expected order can come only from sorting.
  note("old", "2024-03-01T08:00:00.000000Z");
  note("new", "2024-03-19T08:00:00.000000Z", 7);
  note("mid", "2024-03-10T08:00:00.000000Z");
  note("gone", "2024-03-20T08:00:00.000000Z", 0, 2);
  EXPECT_EQ(ids(tab()), (std::vector<std::string>{"new", "mid", "old"})) << "any sub-account, deleted never";
  // The old controller is dropped so that tab() builds a new list with the changed flag.
  Registry::instance().remove<NoteController>(true);
  shared_ = true;  // current sub-account 0 only
  EXPECT_EQ(ids(tab()), (std::vector<std::string>{"mid", "old"}));
}

TEST_F(NoteControllerTest, ReloadsAfterTheServiceNotifiesAndDeletingKeepsEditMode) {
  note("a", "2024-03-01T08:00:00.000000Z");
  NoteController& c = tab();
  ASSERT_EQ(ids(c), std::vector<std::string>{"a"});
  c.setEditMode(true);
  c.deleteNote(c.notes()[0]);
  // The record is marked deleted and the sync requested at once; only the visible list lags
  // behind.
  EXPECT_EQ(notes_->getNoteByUniqueId("a")->nt_status, 2);
  EXPECT_EQ(sync_->requests, (std::vector<FakeSyncService::Request>{{ESyncType::note, true}}));
  EXPECT_EQ(c.notes().size(), 1u) << "the card stays until the delayed reload";
  ASSERT_TRUE(pumpUntil([&] { return c.notes().empty(); }));
  EXPECT_TRUE(c.editMode());

  note("b", "2024-03-02T08:00:00.000000Z");
  // Saving notifies the controller, but the list does not change until the loop has run.
  EXPECT_TRUE(c.notes().empty());
  ASSERT_TRUE(pumpUntil([&] { return c.notes().size() == 1; }));
  c.closeEditMode();
  EXPECT_FALSE(c.editMode());
}

TEST_F(NoteControllerTest, ColumnsFollowTheWindowWidth) {
  struct Case {
    std::optional<double> width;
    double scale;
    int columns;
  };
  // The width is divided by the scale first: 2560 at scale 2 counts as 1280 and gives the same 6
  // columns. An unknown width falls back to 3, and a window too narrow for one column still gets
  // 1.
  const Case cases[] = {{std::nullopt, 1, 3}, {1024, 1, 5}, {1280, 1, 6}, {2560, 2, 6}, {150, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width.value_or(-1));
    EXPECT_EQ(NoteController::columnCount(c.width, c.scale, NoteController::kColumnWidth), c.columns);
  }
}

}  // namespace
}  // namespace moravin::test
