/*
 * Tests repairing, reading and writing a font element line against independent references. Random
 * lines are repaired and then read by both FontElement and GLib's markup parser, and the two must
 * agree wherever GLib accepts the line. The one-pass repair is compared with a plain erase loop,
 * and written text must read back exactly. The random generators have fixed seeds, so a failing
 * line comes up again on the next run.
 */
#include "utils/markdown/font_element.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace moravin {
namespace {

// GLib's strict XML-subset parser as the reference reader: the font element's
// attributes and its text, or none when the line is not well-formed.
struct Reference {
  std::string color;
  std::string cookie;
  std::string text;
};

std::optional<Reference> readWithGMarkup(const std::string& repaired) {
  struct State {
    Reference ref;
    int depth = 0;
  } state;
  GMarkupParser parser{};
  // GMarkup takes plain function pointers, so these lambdas capture nothing and reach the state
  // through the data pointer.
  parser.start_element = [](GMarkupParseContext*, const gchar* name, const gchar** names, const gchar** values,
                            gpointer data, GError**) {
    auto* s = static_cast<State*>(data);
    // Tests the depth before the increment: only an element opened at depth 0 supplies attributes,
    // while nested ones just move the counter. Text is collected at any depth.
    if (s->depth++ == 0 && std::string(name) == "font") {
      for (int i = 0; names[i] != nullptr; ++i) {
        if (std::string(names[i]) == "color") s->ref.color = values[i];
        if (std::string(names[i]) == "cookie") s->ref.cookie = values[i];
      }
    }
  };
  parser.end_element = [](GMarkupParseContext*, const gchar*, gpointer data, GError**) {
    --static_cast<State*>(data)->depth;
  };
  parser.text = [](GMarkupParseContext*, const gchar* text, gsize len, gpointer data, GError**) {
    static_cast<State*>(data)->ref.text.append(text, len);
  };
  // With this flag the content of CDATA sections reaches the text callback. Without it GLib would
  // hand them to the passthrough callback, which is not set, and the reference text would lack
  // them.
  GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &state, nullptr);
  GError* error = nullptr;
  // The second call catches input that ends with an element still open. It is skipped after a
  // failure, because a failed context must not be used further and error is already set.
  const bool ok = g_markup_parse_context_parse(context, repaired.data(), static_cast<gssize>(repaired.size()), &error) &&
                  g_markup_parse_context_end_parse(context, &error);
  g_clear_error(&error);
  g_markup_parse_context_free(context);
  if (!ok) return std::nullopt;
  return state.ref;
}

// Some pieces are harmless, others such as a bare ampersand break strict XML, so random joins give
// lines GLib accepts and lines it refuses.
const std::vector<std::string> kPieces = {
    "text", " ", "\xE4\xB8\xAD\xE6\x96\x87", ">", "\"", "'", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;",
    "&#x4E2D;", "&#9;", "<b>", "</b>", "<i>", "</i>", "<br/>", "<!-- note -->", "<![CDATA[<raw> & ]]>", "<?pi x?>",
    "[+]", "[id:0312150405123]", "<", "&", "&bogus;", "<font", "</font>", "]]>", "=",
};

std::string randomContent(std::mt19937& rng) {
  std::string content;
  const int count = std::uniform_int_distribution<int>(0, 10)(rng);
  for (int i = 0; i < count; ++i) content += kPieces[std::uniform_int_distribution<std::size_t>(0, kPieces.size() - 1)(rng)];
  return content;
}

TEST(FontElement, AgreesWithAStrictReaderOnWellFormedLines) {
  std::mt19937 rng(7);
  const std::vector<std::string> starts = {"<font>", "<font color=\"#FF0000\">", "<font cookie='12' color=\"#00ff00\">",
                                           "<font  color = \"#ABCDEF\"  >", "<font data-x=\"&amp;\" cookie=\"-1\">"};
  // Counts the lines GLib accepted. More than 4,000 of the 40,000 are required, so the test cannot
  // pass by skipping nearly all of them.
  int compared = 0;
  constexpr int kRounds = 40'000;
  for (int round = 0; round < kRounds; ++round) {
    const std::string line = starts[static_cast<std::size_t>(round) % starts.size()] + randomContent(rng) + "</font>";
    const std::string repaired = FontElement::repairLine(line);
    const auto reference = readWithGMarkup(repaired);
    const FontElement::Result ours = FontElement::read(repaired);
    // Checked before the skip below: the start tags are all readable, so this reader must succeed
    // even where GLib gives up.
    ASSERT_EQ(ours.status, FontElement::Status::ok) << line;
    if (!reference) continue;
    ++compared;
    ASSERT_EQ(ours.innerText, reference->text) << line;
    ASSERT_EQ(ours.color, reference->color) << line;
    ASSERT_EQ(ours.cookie, reference->cookie) << line;
  }
  EXPECT_GT(compared, kRounds / 10);  // the generator must produce enough well-formed lines
}

TEST(FontElement, ReadsUnescapedTextLiterally) {
  struct Case {
    const char* line;
    const char* text;
  };
  // Known entities are still decoded beside a bare less-than sign, as the second row shows. An
  // unclosed tag stays as text, and an entity declared in a DOCTYPE is not expanded.
  const Case kCases[] = {
      {"<font color=\"#FF0000\">a < b</font>", "a < b"},
      {"<font color=\"#FF0000\">1 &lt; 2 & 3 < 4</font>", "1 < 2 & 3 < 4"},
      {"<font color=\"#FF0000\">x <b> y</font>", "x <b> y"},
      {"<font color=\"#FF0000\"><!DOCTYPE x [<!ENTITY e \"boom\">]>&e;</font>", "<!DOCTYPE x [<!ENTITY e \"boom\">]>&e;"},
      {"<font color=\"#FF0000\">a<</font>", "a<"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const FontElement::Result r = FontElement::read(FontElement::repairLine(c.line));
    EXPECT_EQ(r.status, FontElement::Status::ok);
    EXPECT_EQ(r.color, "#FF0000");
    EXPECT_EQ(r.innerText, c.text);
  }
}

TEST(FontElement, RejectsUnreadableStartTags) {
  for (const char* line : {"<font color=#FF0000>x", "<font color=\"#FF0000\" color=\"#00FF00\">x", "<font/>x",
                           "<font color=\"#FF0000\"", "<font", "<font color=\"x>y"}) {
    SCOPED_TRACE(line);
    const FontElement::Result r = FontElement::read(FontElement::repairLine(line));
    EXPECT_EQ(r.status, FontElement::Status::malformed);
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_EQ(FontElement::read(FontElement::repairLine("<fontx>y</fontx>")).status, FontElement::Status::notFont);
}

TEST(FontElement, RepairKeepsOneElement) {
  EXPECT_EQ(FontElement::repairLine("<font a=\"1\">x<font b=\"2\">y</font>z</font>"), "<font a=\"1\">xyz</font>");
  // Erasing the inner end tag joins the halves around it into another one, which must go too
  // before the final end tag is added.
  EXPECT_EQ(FontElement::repairLine("<font a=\"1\">x</fo</font>nt>"), "<font a=\"1\">x</font>");
  // No closing angle bracket follows the second start, so it is not a tag to erase and stays as
  // text.
  EXPECT_EQ(FontElement::repairLine("<font a=\"1\">x<font"), "<font a=\"1\">x<font</font>");
}

// The repair in one pass against the plain rule it stands for (erase each further start
// tag through its ">", searching again from four characters before the cut; then every end
// tag, also those the erasures join), on lines built from the pieces that meet at cuts.
TEST(FontElement, RepairInOnePassMatchesErasingTagByTag) {
  auto reference = [](std::string copy) {
    // Starting at 5 passes over a start tag at position 0, which is the one to keep.
    for (std::size_t from = 5;;) {
      const std::size_t pos = copy.find("<font", from);
      const std::size_t gt = pos == std::string::npos ? pos : copy.find('>', pos);
      if (gt == std::string::npos) break;
      copy.erase(pos, gt - pos + 1);
      // A tag joined by the cut has at most four of its five characters before it. A cut at 12
      // therefore resumes at 8, and never before 5.
      from = std::max<std::size_t>(5, pos >= 4 ? pos - 4 : 0);
    }
    // The end tag has seven characters, so one joined by an erasure starts at most six before the
    // cut.
    for (std::size_t pos = copy.find("</font>"); pos != std::string::npos;
         pos = copy.find("</font>", pos >= 6 ? pos - 6 : 0)) {
      copy.erase(pos, 7);
    }
    return copy + "</font>";
  };
  const std::vector<std::string> pieces = {"<font", "<fo", "nt", "nt>", ">", "</font>", "</fo", "</", "x", "<", "t"};
  std::mt19937 rng(5);
  for (int round = 0; round < 50'000; ++round) {
    std::string line = round % 2 == 0 ? "<font c=\"1\">" : "";
    const int count = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < count; ++i) line += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
    ASSERT_EQ(FontElement::repairLine(line), reference(line)) << line;
  }
}

TEST(FontElement, WrittenLinesReadBackExactly) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20'000; ++round) {
    const std::string plain = randomContent(rng);
    const std::string color = round % 2 == 0 ? "#1A2B3C" : "";
    const std::string cookie = round % 3 == 0 ? "77" : "";
    // Odd rounds not divisible by 3, such as 1 and 5, have neither colour nor cookie and so no
    // attribute to write.
    if (color.empty() && cookie.empty()) continue;
    const std::string written = FontElement::write(color, cookie, plain);
    const FontElement::Result r = FontElement::read(FontElement::repairLine(written));
    ASSERT_EQ(r.status, FontElement::Status::ok) << written;
    ASSERT_EQ(r.innerText, plain) << written;
    ASSERT_EQ(r.color, color);
    ASSERT_EQ(r.cookie, cookie);
  }
}

}  // namespace
}  // namespace moravin
