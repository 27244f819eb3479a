// The notes tab's cards across layouts: a card is laid out again exactly when something it
// shows changed, and kept otherwise, so a reload after one save re-lays one card. Also the
// assumption that lets title and time wait until drawn: their height does not depend on
// their text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/note/views/note_grid.h"
#include "modules/note/views/note_item_cache.h"
#include "modules/note/views/note_masonry.h"
#include "support/temp_home.h"

namespace moravin::test {
namespace {

using Notes = std::vector<std::shared_ptr<NoteTable>>;

std::shared_ptr<NoteTable> makeNote(const std::string& id, const std::string& title, const std::string& content,
                                    const std::string& info = "{}") {
  auto note = std::make_shared<NoteTable>();
  note->nt_unique_id = id;
  note->nt_status = 1;
  note->nt_title = title;
  note->nt_content = content;
  note->nt_info = info;
  note->initInfo();
  note->nt_mdate = "2024-03-19T08:00:00.000000Z";
  return note;
}

// Fresh records with the same values each time, as a reload from the store gives.
Notes threeNotes() {
  return {makeNote("note_a", "Groceries", "[+]milk\neggs\n"), makeNote("note_b", "", "one line"),
          makeNote("note_c", "Plans", "<font color=\"#FF0000\">trip</font>\nbooks\n", R"({"bgColor":"E0F0FF"})")};
}

struct Input {
  Notes notes = threeNotes();
  double width = 1280;
  NoteItem::Metrics metrics;
};

std::vector<NoteGrid::Placed> layOut(NoteItemCache& cache, const Input& in) {
  return NoteGrid::layout(in.notes, in.width, 6, in.metrics, AppLocale("en"), cache);
}

TEST(NoteGridLayout, ChangedCardsAreLaidOutAgainAndUnchangedOnesKept) {
  TempHome home;
  struct Change {
    const char* name;
    std::function<void(Input&)> apply;
    bool all;  // every card changes, not only note_b
  };
  const Change kChanges[] = {
      {"title", [](Input& in) { in.notes[1]->nt_title = "Now titled"; }, false},
      {"text", [](Input& in) { in.notes[1]->nt_content = "one line\nand another"; }, false},
      {"card colour", [](Input& in) { in.notes[1]->info.bgColor = "FFE0E0"; }, false},
      {"text colour", [](Input& in) { in.notes[1]->info.textColor = "402000"; }, false},
      {"modification time", [](Input& in) { in.notes[1]->nt_mdate = "2024-03-19T08:01:00.000000Z"; }, false},
      {"window width", [](Input& in) { in.width = 1024; }, true},
      {"text size", [](Input& in) { in.metrics.textSize = 16; }, true},
  };
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    NoteItemCache cache;
    const auto before = layOut(cache, Input{});
    Input in;
    c.apply(in);
    const auto after = layOut(cache, in);
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(after[i].note, in.notes[i]) << "the card acts on the record just loaded";
      const bool changed = c.all || i == 1;
      EXPECT_EQ(after[i].item != before[i].item, changed);
    }
    EXPECT_EQ(cache.size(), 3u);
  }
}

TEST(NoteGridLayout, AReloadKeepsWhatLooksTheSameAndForgetsDeletedNotes) {
  TempHome home;
  NoteItemCache cache;
  const auto first = layOut(cache, Input{});
  // The same notes again: every card kept, placed as before.
  const auto same = layOut(cache, Input{});
  for (std::size_t i = 0; i < same.size(); ++i) {
    EXPECT_EQ(same[i].item, first[i].item);
    EXPECT_EQ(same[i].x, first[i].x);
    EXPECT_EQ(same[i].y, first[i].y);
  }
  // note_b gains lines and moves first: only it is new, and it is sized by its new text.
  Input in;
  in.notes[1]->nt_content = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
  in.notes[1]->nt_mdate = "2024-03-20T08:00:00.000000Z";
  std::rotate(in.notes.begin(), in.notes.begin() + 1, in.notes.begin() + 2);
  const auto moved = layOut(cache, in);
  EXPECT_EQ(moved[0].note->nt_unique_id, "note_b");
  EXPECT_NE(moved[0].item, first[1].item);
  EXPECT_EQ(moved[0].item->content().lineCount(), NoteItem::kMaxLines);
  EXPECT_GT(moved[0].item->height(), first[1].item->height());
  EXPECT_EQ(moved[1].item, first[0].item);
  // A deleted note's card is not kept.
  in.notes.pop_back();
  EXPECT_EQ(layOut(cache, in).size(), 2u);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(NoteGridLayout, CardsPlacedAFewAtATimeLandWhereTheyWouldAtOnce) {
  TempHome home;
  Notes notes;
  for (int i = 0; i < 40; ++i) {
    std::string body;
    for (int l = 0; l <= i % 11; ++l) body += "line " + std::to_string(l) + "\n";
    notes.push_back(makeNote("note_" + std::to_string(i), i % 3 == 0 ? "" : "Title", body));
  }
  NoteItemCache all;
  double height = 0;
  const auto atOnce = NoteGrid::layout(notes, 1024, 5, {}, AppLocale("en"), all, &height);

  NoteItemCache cache;
  NoteMasonry masonry(notes, 1024, 5, NoteItem::Style::current({}, AppLocale("en")));
  masonry.placeUntil(300, cache);
  ASSERT_FALSE(masonry.done());
  ASSERT_FALSE(masonry.placed().empty());
  // The first screen: every column reaches its bottom, and no more cards than that.
  const auto& first = masonry.placed();
  for (double x : {first[0].x, first[1].x, first[2].x, first[3].x, first[4].x}) {
    double bottom = 0;
    for (const auto& c : first) {
      if (c.x == x) bottom = std::max(bottom, c.y + c.item->height());
    }
    EXPECT_GE(bottom, 300 - NoteMasonry::kCardMargin);
  }
  EXPECT_LT(first.back().y, 300 + NoteMasonry::kCardMargin) << "no card below the first screen";
  while (!masonry.done()) masonry.placeMore(7, cache);
  ASSERT_EQ(masonry.placed().size(), atOnce.size());
  for (std::size_t i = 0; i < atOnce.size(); ++i) {
    EXPECT_EQ(masonry.placed()[i].x, atOnce[i].x);
    EXPECT_EQ(masonry.placed()[i].y, atOnce[i].y);
  }
  EXPECT_EQ(masonry.height(), height);
}

TEST(NoteGridLayout, TitleAndTimeAreAsHighAsTheirStyleSays) {
  TempHome home;
  for (const char* tag : {"en", "ko-KR", "zh-CN"}) {
    SCOPED_TRACE(tag);
    const auto style = NoteItem::Style::current({.unit = 1.5, .textScale = 1.25, .textSize = 18}, AppLocale::parse(tag));
    for (const std::string title : {"Plain", "한국어 제목 Title", "中文标题 and a long title that ends in an ellipsis",
                                    "ygjpq ÉÅ Ω"}) {
      SCOPED_TRACE(title);
      auto note = makeNote("note_x", title, "body");
      const NoteItem card(*note, 180, style);
      ASSERT_NE(card.title(), nullptr);
      EXPECT_DOUBLE_EQ(card.title()->height(), style->titleHeight);
      EXPECT_FALSE(card.timeText().empty());
    }
    const NoteItem untitled(*makeNote("note_y", "", "body"), 180, style);
    EXPECT_EQ(untitled.title(), nullptr);
  }
}

}  // namespace
}  // namespace moravin::test
