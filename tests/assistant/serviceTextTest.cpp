// What the views make of the service's texts before showing them: control characters and
// direction overrides go, right-to-left descriptions are isolated inside the dialog's own
// lines, and long runs get break opportunities and a length cap before layout.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>

#include "assistant/challengeDialog.hpp"
#include "assistant/client/serviceText.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {
namespace {

std::string withoutBreaks(std::string text) {
  for (std::size_t at; (at = text.find("\u200B")) != std::string::npos;) text.erase(at, 3);
  return text;
}

TEST(ServiceText, ControlsAndDirectionOverridesAreTakenOut) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain text and its line breaks and tabs", "Two lines:\n\tindented",
       "Two lines:\n\tindented"},
      {"C0 controls, carriage return and delete",
       std::string("a\x01"
                   "b\r\nc\x7F"
                   "d\x1B[0m",
                   13),
       "ab\ncd[0m"},
      {"a NUL inside", std::string("be\0fore", 7), "before"},
      {"C1 controls", "x\u0085y\u009Bz", "xyz"},
      {"right-to-left override", "safe \u202Etxet desrever\u202C end", "safe txet desrever end"},
      {"embeddings and isolates", "\u202Aa\u202Bb\u202Dc\u2066d\u2067e\u2068f\u2069", "abcdef"},
      {"Hebrew, Arabic, emoji and marks stay", "עברית العربية 🔋 é\u0301 \u200Fok",
       "עברית العربية 🔋 é\u0301 \u200Fok"},
      {"broken UTF-8", std::string("a\xC3(b\xF0\x9F", 6), "a\uFFFD(b\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cleanServiceText(c.input), c.expected);
  }
  EXPECT_EQ(cleanServiceText("abcdef", 3), "abc\u2026");
  EXPECT_EQ(cleanServiceText("abc", 3), "abc");
  EXPECT_EQ(cleanServiceText("\x01\x02"
                             "ab",
                             2),
            "ab");  // dropped characters do not count
}

TEST(ServiceText, BlankOrControlOnlyTextIsNotVisible) {
  EXPECT_FALSE(hasVisibleText(""));
  EXPECT_FALSE(hasVisibleText(" \n\t\u00A0\u200B\u3000"));
  EXPECT_FALSE(hasVisibleText("\x01\x02\u202E"));
  EXPECT_TRUE(hasVisibleText("  .  "));
  EXPECT_TRUE(hasVisibleText("ש"));
}

// Where the measured value of a result line lands, against the description before it.
TEST(ServiceText, ARightToLeftDescriptionKeepsTheMeasureAfterIt) {
  const std::string description = "עברית 123 RTL text";
  ExpectationResult result;
  result.expectation.description = "\u202E" + description;  // an override is dropped, too
  result.actual = 0;
  const std::string line = expectationResultLine(result);
  EXPECT_EQ(line, "\u200E\u2068" + description + "\u2069: 0 V \u2717");
  EXPECT_EQ(withoutLayoutMarks(line), description + ": 0 V \u2717");
  EXPECT_EQ(isolatedText("a\nb"), "\u200E\u2068a\u2069\n\u200E\u2068b\u2069");

  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fonts);
  const auto rightEdgeOfDescription = [&](const std::string& text, std::size_t descriptionBytes,
                                          std::size_t descriptionStart) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, text.c_str(), -1);
    int right = 0;
    for (std::size_t i = descriptionStart; i < descriptionStart + descriptionBytes;
         i = static_cast<std::size_t>(g_utf8_next_char(text.c_str() + i) - text.c_str())) {
      PangoRectangle box;
      pango_layout_index_to_pos(layout, static_cast<int>(i), &box);
      right = std::max({right, box.x, box.x + box.width});
    }
    PangoRectangle value;
    pango_layout_index_to_pos(layout, static_cast<int>(text.find("0 V")), &value);
    g_object_unref(layout);
    return std::pair{right, std::min(value.x, value.x + value.width)};
  };
  // Isolated, the whole description stands left of the measure, as in any left-to-right line.
  const auto [isolatedRight, isolatedValue] =
      rightEdgeOfDescription(line, description.size(), std::string("\u200E\u2068").size());
  EXPECT_LT(isolatedRight, isolatedValue);
  // Not isolated, the line takes its direction from the Hebrew and the measure moves left.
  const std::string bare = description + ": 0 V \u2717";
  const auto [bareRight, bareValue] = rightEdgeOfDescription(bare, description.size(), 0);
  EXPECT_GT(bareRight, bareValue);
  g_object_unref(context);
}

TEST(BreakableText, LongRunsGetBreakOpportunitiesAndLongTextsAreCut) {
  const std::string word(4000, 'x');
  const std::string shown = breakableText("See " + word + " now");
  EXPECT_EQ(withoutBreaks(shown), "See " + word + " now");
  // One opportunity after every sixteen characters of the run, none in the short words.
  EXPECT_EQ(shown.substr(0, 4 + 16 + 3), "See " + std::string(16, 'x') + "\u200B");
  std::size_t breaks = 0;
  for (std::size_t at = 0; (at = shown.find("\u200B", at)) != std::string::npos; at += 3) ++breaks;
  EXPECT_EQ(breaks, (4000 - 1) / UNBROKEN_RUN_LIMIT);

  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::string sixteen(16, 'a');
  const Case cases[] = {
      {"short words are left alone", "an ordinary sentence, with words",
       "an ordinary sentence, with words"},
      {"a run of exactly the limit", sixteen + " b", sixteen + " b"},
      {"never before a combining mark", sixteen + "e\u0301" + "f", sixteen + "\u200Be\u0301f"},
      {"the mark itself continues the run", sixteen + "\u0301e", sixteen + "\u0301\u200Be"},
      {"never inside a joined emoji", sixteen + "\u200D\U0001F527x",
       sixteen + "\u200D\U0001F527\u200Bx"},
      {"a line break ends the run", sixteen + "\n" + sixteen, sixteen + "\n" + sixteen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(breakableText(c.input), c.expected);
  }

  const std::string huge(8 * 1024 * 1024, 'y');
  const std::string cut = breakableText(huge);
  EXPECT_EQ(withoutBreaks(cut), std::string(SHOWN_TEXT_LIMIT, 'y') + TEXT_CUT_NOTE);
}

}  // namespace
}  // namespace sparkbench
