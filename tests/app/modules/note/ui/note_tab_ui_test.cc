// The notes tab and the note editor on real widgets over temporary boxes: the masonry
// grid, a card opening its editor and a click outside saving, the edit mode with its
// crosses and confirmation, the empty state, and the read-only refusals. Screenshots go to
// MORAVIN_SHOTS_DIR when it is set.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/modules/home/ui/event_ui_fixture.h"
#include "components/button/floating_add_button.h"
#include "components/common/loading_empty2.h"
#include "modules/editor/views/editor_text_field.h"
#include "modules/note/pages/note_editor_page.h"
#include "modules/note/pages/note_page.h"
#include "modules/note/views/note_grid.h"
#include "modules/note/views/note_title_text_field.h"
#include "services/auth/sub_account_service.h"

namespace moravin::test {
namespace {

class NoteTabTest : public EventUiTest {
 protected:
  void SetUp() override {
    EventUiTest::SetUp();
    notes = &Registry::instance().put(std::move(notes_), true);
    subs = &Registry::instance().put(std::make_unique<SubAccountService>(), true);
  }
  void TearDown() override {
    if (host_) {
      while (host_->closeTop()) {
      }
    }
    pumpPending();
    ToastUtil::init(nullptr);  // a toast is a child of the window
    window_.reset();
    pumpPending();
    Registry::instance().remove<NoteEditorController>(true);
    Registry::instance().remove<NoteController>(true);
    Registry::instance().remove<SubAccountService>(true);
    Registry::instance().remove<CalendarNoteService>(true);
    EventUiTest::TearDown();
  }
  void note(const std::string& id, const std::string& title, const std::string& content, const std::string& mdate,
            const std::string& info = "{}") {
    auto n = std::make_shared<NoteTable>();
    n->nt_unique_id = id;
    n->nt_status = 1;
    n->nt_type = 1;
    n->nt_title = title;
    n->nt_content = content;
    n->nt_info = info;
    n->initInfo();
    n->nt_mdate = mdate;
    notes->updateAndSaveNote(n);
  }
  NotePage& show() {
    auto* page = Gtk::make_managed<NotePage>();
    overlay_->add(*page);
    window_->show_all();
    pumpUntil([&] { return page->grid().get_allocated_width() > 100; });
    pumpUntil([] { return false; }, 50);
    return *page;
  }
  // The centre of the card of `id`, in grid coordinates.
  static std::pair<double, double> centre(NotePage& page, const std::string& id) {
    for (const auto& card : page.grid().cards()) {
      if (card.note->nt_unique_id == id) {
        return {card.x + card.item->width() / 2, card.y + card.item->height() / 2};
      }
    }
    ADD_FAILURE() << "no card " << id;
    return {-1, -1};
  }
  void confirmAlert() {
    Gtk::Button* confirm = nullptr;
    for (auto* b : findAll<Gtk::Button>(host_->topLayer())) {
      for (auto* l : findAll<Gtk::Label>(b)) {
        if (l->get_text() == LanguageService::tr("confirm")) confirm = b;
      }
    }
    ASSERT_NE(confirm, nullptr);
    confirm->clicked();
    pumpPending();
  }

  CalendarNoteService* notes = nullptr;
  SubAccountService* subs = nullptr;
};

TEST_F(NoteTabTest, MasonryGridEditorAndEditMode) {
  note("note_a", "Groceries", "[+]milk\neggs\n<font color=\"#FF0000\">bread</font>", "2024-03-19T08:00:00.000000Z");
  note("note_b", "", "one line", "2024-03-18T08:00:00.000000Z", R"({"bgColor":"E0F0FF","textColor":"402000"})");
  std::string longBody;
  for (int i = 1; i <= 12; ++i) longBody += "line " + std::to_string(i) + "\n";
  note("note_c", "A long title that does not fit on one line of a narrow card", longBody,
       "2024-03-17T08:00:00.000000Z");
  note("note_d", "four", "short", "2024-03-16T08:00:00.000000Z");
  auto& page = show();
  EXPECT_EQ(page.shownColumns(), 6) << "1280 wide";
  const auto& cards = page.grid().cards();
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].note->nt_unique_id, "note_a") << "newest first";
  // Masonry: every card stands in the shortest column when it came; with six columns the
  // four cards take the first row.
  for (std::size_t i = 1; i < cards.size(); ++i) EXPECT_GT(cards[i].x, cards[i - 1].x);
  EXPECT_EQ(cards[2].item->content().lineCount(), NoteItem::kMaxLines) << "12 lines cut after 8";
  EXPECT_TRUE(cards[2].item->title()->ellipsized()) << "the long title ends in an ellipsis";
  snap("notes_grid_light_en");

  // Narrow: one column, and the cards stack.
  page.controller().onWindowMove(150);
  ASSERT_TRUE(pumpUntil([&] { return page.shownColumns() == 1; }));
  page.controller().onWindowMove(1280);
  ASSERT_TRUE(pumpUntil([&] { return page.shownColumns() == 6; }));
  pumpUntil([] { return false; }, 20);

  // A tap opens the editor; a click outside saves, and the card follows after the reload.
  auto [x, y] = centre(page, "note_b");
  page.grid().clickAt(x, y);
  ASSERT_TRUE(pumpUntil([&] { return !findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  auto* editor = findAll<NoteEditorPage>(host_->topLayer())[0];
  EXPECT_EQ(editor->controller().titleController().text(), "");
  editor->controller().titleController().setText("Titled now");
  host_->handleBack();  // what a click outside does
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  EXPECT_EQ(notes->getNoteByUniqueId("note_b")->nt_title, "Titled now");
  ASSERT_TRUE(pumpUntil([&] { return page.grid().cards()[0].note->nt_unique_id == "note_b"; }));

  // Edit mode: taps open nothing, the cross asks, the card leaves with the reload.
  std::tie(x, y) = centre(page, "note_a");
  page.grid().longPressAt(x, y);
  ASSERT_TRUE(pumpUntil([&] { return page.controller().editMode() && page.grid().wobbling(); }));
  page.grid().clickAt(x, y);
  pumpPending();
  EXPECT_EQ(host_->count(), 0u);
  snap("notes_edit_mode_light_en");
  const auto& a = page.grid().cards()[1];
  ASSERT_EQ(a.note->nt_unique_id, "note_a");
  const auto cross = a.item->crossRect(a.x, a.y);
  page.grid().clickAt(cross.x + cross.width / 2, cross.y + cross.height / 2);
  ASSERT_EQ(host_->count(), 1u);
  confirmAlert();
  EXPECT_EQ(notes->getNoteByUniqueId("note_a")->nt_status, 2);
  ASSERT_TRUE(pumpUntil([&] { return page.grid().cards().size() == 3; }));
  EXPECT_TRUE(page.controller().editMode()) << "deleting keeps the edit mode";
  EXPECT_TRUE(page.onBackKey());
  EXPECT_FALSE(page.controller().editMode());
  EXPECT_FALSE(page.onBackKey());
  ASSERT_TRUE(pumpUntil([&] { return !page.grid().wobbling(); }));
}

TEST_F(NoteTabTest, EmptyStateDarkChinese) {
  LanguageService::getInstance().updateLanguage("zh_CN");
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  auto& page = show();
  EXPECT_TRUE(page.showsEmpty());
  EXPECT_FALSE(findAll<LoadingEmpty2>(&page).empty());
  snap("notes_empty_dark_chs");
  // The add button opens an empty editor; a click outside with nothing in it keeps nothing.
  const auto add = findAll<FloatingAddButton>(&page);
  ASSERT_EQ(add.size(), 1u);
  add[0]->clicked();
  ASSERT_TRUE(pumpUntil([&] { return !findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  snap("note_editor_dark_chs");
  host_->handleBack();
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  EXPECT_TRUE(notes->getAllNotes().empty());
}

TEST_F(NoteTabTest, ReadonlyRefusesOpeningAddingAndDeleting) {
  note("note_r", "read", "only", "2024-03-19T08:00:00.000000Z");
  SharedPref::box().write(SubAccountService::kSubAccountList, R"({"vdata":[{"id":0,"readonly":true}]})");
  subs->initSubAccountService();
  auto& page = show();
  auto [x, y] = centre(page, "note_r");
  page.grid().clickAt(x, y);
  pumpPending();
  EXPECT_EQ(host_->count(), 0u);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("subAccountReadonly"));
  page.grid().longPressAt(x, y);
  ASSERT_TRUE(pumpUntil([&] { return page.controller().editMode(); })) << "edit mode still opens";
  pumpUntil([] { return false; }, 20);
  const auto& c = page.grid().cards()[0];
  const auto cross = c.item->crossRect(c.x, c.y);
  page.grid().clickAt(cross.x + cross.width / 2, cross.y + cross.height / 2);
  pumpPending();
  EXPECT_EQ(host_->count(), 0u) << "no confirmation on a read-only data space";

  // The editor, were it open, takes neither title nor body.
  NoteEditorPage::show("note_r");
  ASSERT_TRUE(pumpUntil([&] { return !findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  auto* editor = findAll<NoteEditorPage>(host_->topLayer())[0];
  EXPECT_FALSE(editor->title().get_sensitive());
  EXPECT_FALSE(editor->field().get_editable());
}

}  // namespace
}  // namespace moravin::test
