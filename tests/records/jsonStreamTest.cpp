// JSON read from a stream: the same value or the same error as parseJson on the whole text, and
// a bounded list refused at the entry past its bound, before the rest of the text is read.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "lib/records/jsonStream.hpp"

namespace sparkbench {
namespace {

ReadResult<Json> streamed(const std::string& text, const JsonListLimits& limits = {}) {
  std::istringstream in(text);
  return parseJsonStream(in, limits);
}

TEST(JsonStream, ReadsAsParseJsonDoes) {
  const std::string texts[] = {
      "{\"a\": [1, 2.5, \"x\", true, null, {\"b\": []}], \"c\": {}}",
      "\xEF\xBB\xBF{\"ok\": \"\xE2\x82\xAC\"}",  // byte order mark, euro sign
      "  7  ", std::string(500, '[') + std::string(500, ']'), "", " \n\t ",
      "{\"a\": ", "{\n  \"a\": x\n}", "[1,\n 2,\n 3]\n]", "[1e999]", "{\"a\": \"\xc3\x28\"}",
      "\xed\xa0\x80",  // a surrogate
      "\xc0\xaf",      // overlong
      "[1, 2\xff]", std::string("[1, \0 2]", 8), std::string("[1]\0 2]", 7),
      "[1, x, \"\xff\"]",  // a syntax error before bytes that are not UTF-8
      std::string("[\"a\0b\"]", 7),
      "[\"\xE2\x82\"]",  // a character cut short
      std::string(100000, '['),
      // Bytes that are not UTF-8 are named where their character starts, on any line.
      "\n\n  [\"ok\", \"\xE2\x82\xAC\xFF\"]", "[1,\r\n\"\xF0\x9F\x98\"]",
      std::string("[\"\xC3\0\xA9\"]", 6),         // a NUL byte inside a character
      std::string(600, '[') + "\xFF",             // nested too deeply, and not UTF-8 further on
      "{\"a\" b: " + std::string(600, '['),       // a syntax fault, then nested too deeply
      "[x, \"\\\"[\", " + std::string(511, '['),  // a quoted bracket is not nesting
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 24));
    const ReadResult<Json> whole = parseJson(text);
    for (const ReadResult<Json>& read : {streamed(text), parseJsonText(text, {})}) {
      ASSERT_EQ(static_cast<bool>(read), static_cast<bool>(whole)) << read.error;
      if (whole) {
        EXPECT_EQ(*read.value, *whole.value);
      } else {
        EXPECT_EQ(read.error, whole.error);
      }
    }
  }
}

// "{"items": [{}, {}, ...]}" with a million entries, made as it is read; counts what was read.
class ManyEntries : public std::streambuf {
 public:
  explicit ManyEntries(std::size_t entries) : left_(entries) { refill("{\"items\": ["); }
  std::size_t given = 0;

 protected:
  int_type underflow() override {
    if (left_ > 0) {
      refill(--left_ > 0 ? "{\"a\": [1, 2]}, " : "{\"a\": [1, 2]}");
    } else if (!closed_) {
      closed_ = true;
      refill("]}");
    } else {
      return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  void refill(const std::string& text) {
    chunk_ = text;
    given += chunk_.size();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
  }
  std::size_t left_;
  bool closed_ = false;
  std::string chunk_;
};

TEST(JsonStream, BoundedListsAreRefusedAtTheFirstEntryPastTheBound) {
  const JsonListLimits limits = [](const JsonPath& path) -> std::optional<JsonListLimit> {
    if (path.size() == 1 && path[0].key == "items") return JsonListLimit{50, "doc.items"};
    if (path.size() == 3 && path[1].index && path[2].key == "a") {
      return JsonListLimit{1, "doc.items[" + std::to_string(*path[1].index) + "].a"};
    }
    return std::nullopt;
  };
  const JsonListLimits itemsOnly = [](const JsonPath& path) -> std::optional<JsonListLimit> {
    if (path.size() == 1 && path[0].key == "items") return JsonListLimit{50, "doc.items"};
    return std::nullopt;
  };
  ManyEntries million(1'000'000);
  std::istream in(&million);
  EXPECT_EQ(parseJsonStream(in, itemsOnly).error, "doc.items: more than 50 entries");
  EXPECT_LT(million.given, 2000u);  // the 51st entry is where reading stopped
  ManyEntries fifty(50);
  std::istream within(&fifty);
  const ReadResult<Json> bounded = parseJsonStream(within, itemsOnly);
  ASSERT_TRUE(bounded) << bounded.error;
  EXPECT_EQ(bounded.value->at("items").size(), 50u);

  // Each list is bounded where it is, named with its path; lists at other paths are not.
  EXPECT_EQ(streamed(R"({"items": [{"a": [1]}, {"a": [1, 2]}]})", limits).error,
            "doc.items[1].a: more than 1 entries");
  const ReadResult<Json> others =
      streamed(R"({"items": [{"a": [1], "b": [1, 2]}], "a": [1, 2]})", limits);
  ASSERT_TRUE(others) << others.error;
  EXPECT_EQ(others.value->at("a").size(), 2u);
}

// Taken arrays hand their entries over one by one, whole and in file order, and stay empty in
// the value; the bounds on them still hold.
TEST(JsonStream, TakenEntriesGoToTheirTakerInsteadOfTheValue) {
  std::vector<std::string> asked;
  std::vector<std::pair<std::string, Json>> taken;
  const JsonEntryTakers takers = [&](const JsonPath& path) -> JsonEntryTaker {
    std::string name;
    for (const JsonPathStep& step : path) {
      name += step.index ? "[" + std::to_string(*step.index) + "]" : "." + step.key;
    }
    asked.push_back(name);
    if (path.size() != 1) return {};
    return [&taken, name](Json entry) { taken.emplace_back(name, std::move(entry)); };
  };
  const std::string text = R"({"a": [1, {"b": [2]}, "x"], "c": {"d": [5]}, "a": [[3]], "e": 4})";
  const std::vector<std::pair<std::string, Json>> expected = {
      {".a", 1}, {".a", Json::parse(R"({"b": [2]})")}, {".a", "x"}, {".a", Json::parse("[3]")}};
  const JsonListLimits two = [](const JsonPath&) { return JsonListLimit{2, "a"}; };
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "text in memory" : "stream");
    asked.clear();
    taken.clear();
    std::istringstream in(text);
    const ReadResult<Json> read =
        inPlace ? parseJsonText(text, {}, takers) : parseJsonStream(in, {}, takers);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(*read.value, Json::parse(R"({"a": [], "c": {"d": [5]}, "e": 4})"));
    // Arrays inside a taken entry are not asked about; a repeated key asks again.
    EXPECT_EQ(asked, (std::vector<std::string>{".a", ".c.d", ".a"}));
    EXPECT_EQ(taken, expected);

    const std::string over = R"({"a": [1, 2, 3]})";
    std::istringstream overIn(over);
    EXPECT_EQ(
        (inPlace ? parseJsonText(over, two, takers) : parseJsonStream(overIn, two, takers)).error,
        "a: more than 2 entries");
  }
}

}  // namespace
}  // namespace sparkbench
