// Course progress in storage: what loads from every kind of stored text, what each change
// writes, and that stored text which could not be read is kept aside rather than lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "learn/course/courseLevels.hpp"
#include "learn/course/courseProgress.hpp"
#include "lib/circuit/unreadableText.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

using testing::MemoryKeyValueStore;
using Keys = std::vector<std::string>;

// The first place for text that could not be read; when it is taken, the copies go to the same key
// with ":2", ":3" and so on.
const std::string ASIDE_KEY = unreadableKeyOf(COURSE_PROGRESS_KEY);

// Text of the wrong shape loads as no progress, without an error. Within a proper list, entries
// that are not strings are dropped, so [3, "basics:ohms-law", null] leaves one key. Strings are
// not compared with the course, so keys naming no lesson survive, and the stored order is kept.
TEST(CourseProgress, LoadsWhatStorageHolds) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    Keys expected;
  };
  const Case cases[] = {
      {"absent", std::nullopt, {}},
      {"empty text", "", {}},
      {"not JSON", "{\"completedLessons\": [", {}},
      {"not an object", "[\"basics:ohms-law\"]", {}},
      {"null", "null", {}},
      {"no list", "{\"completedLessons\": \"basics:ohms-law\"}", {}},
      {"no field", "{\"done\": [\"basics:ohms-law\"]}", {}},
      {"a number in the list",
       "{\"completedLessons\": [3, \"basics:ohms-law\", null]}",
       {"basics:ohms-law"}},
      {"entries naming no lesson",
       "{\"completedLessons\": [\"a\", \"basics:nope\", \"x:y\"]}",
       {"a", "basics:nope", "x:y"}},
      {"stored order",
       "{\"completedLessons\": [\"microcontrollers:peripherals\", \"basics:ohms-law\"]}",
       {"microcontrollers:peripherals", "basics:ohms-law"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryKeyValueStore storage;
    // An absent key and an empty text are different cases, so nullopt leaves the key out
    // altogether.
    if (c.stored) storage.values[COURSE_PROGRESS_KEY] = *c.stored;
    EXPECT_EQ(loadCourseProgress(storage).completedLessons, c.expected);
    EXPECT_EQ(storage.writes.size(), 0u);  // reading writes nothing
  }
}

// One call to setLessonComplete: done ticks the lesson, and false unticks it.
struct Mark {
  const char* level;
  const char* lesson;
  bool done;
};

// Runs a series of marks on top of stored text and compares the exact JSON left behind. New keys
// go to the end, ticking twice adds no second copy, and unticking removes every copy, so
// ["basics:ohms-law","x:y","basics:ohms-law"] becomes ["x:y"].
TEST(CourseProgress, EveryChangeIsWrittenAsJson) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::vector<Mark> marks;
    std::string expected;
  };
  const Case cases[] = {
      {"first tick",
       std::nullopt,
       {{"basics", "light-an-led", true}},
       R"({"completedLessons":["basics:light-an-led"]})"},
      {"tick then untick",
       std::nullopt,
       {{"basics", "light-an-led", true}, {"basics", "light-an-led", false}},
       R"({"completedLessons":[]})"},
      {"lessons 5, 2 and 9 keep their marking order",
       std::nullopt,
       {{"series-parallel", "parallel-leds", true},
        {"basics", "ohms-law", true},
        {"semiconductors-sensors", "protecting-circuits", true}},
       R"({"completedLessons":["series-parallel:parallel-leds","basics:ohms-law",)"
       R"("semiconductors-sensors:protecting-circuits"]})"},
      {"ticking a ticked lesson changes nothing but is written",
       R"({"completedLessons":["basics:ohms-law","a:b"]})",
       {{"basics", "ohms-law", true}},
       R"({"completedLessons":["basics:ohms-law","a:b"]})"},
      {"unticking an unticked lesson",
       R"({"completedLessons":["a:b"]})",
       {{"basics", "ohms-law", false}},
       R"({"completedLessons":["a:b"]})"},
      {"unticking removes every copy and keeps unknown entries",
       R"({"completedLessons":["basics:ohms-law","x:y","basics:ohms-law"]})",
       {{"basics", "ohms-law", false}},
       R"({"completedLessons":["x:y"]})"},
      {"entries that are not texts are dropped",
       R"({"completedLessons":[1,"basics:ohms-law"]})",
       {{"basics", "first-sketch", true}},
       R"({"completedLessons":["basics:ohms-law","basics:first-sketch"]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryKeyValueStore storage;
    if (c.stored) storage.values[COURSE_PROGRESS_KEY] = *c.stored;
    CourseProgress progress = loadCourseProgress(storage);
    for (const Mark& mark : c.marks) {
      // The returned progress has to be carried into the next call, since each write stores the
      // whole list: starting again from the loaded value would lose the earlier marks.
      progress = setLessonComplete(storage, progress, mark.level, mark.lesson, mark.done);
      EXPECT_EQ(isLessonComplete(progress, mark.level, mark.lesson), mark.done);
    }
    // Every mark costs exactly one write, even one that changes nothing; ticking and then
    // unticking a lesson makes two.
    EXPECT_EQ(storage.writesOf(COURSE_PROGRESS_KEY), static_cast<int>(c.marks.size()));
    EXPECT_EQ(storage.values.at(COURSE_PROGRESS_KEY), c.expected);
    // Loading again must give the value held in memory, which shows that nothing is lost between
    // writing and reading.
    EXPECT_EQ(loadCourseProgress(storage), progress);
    // Readable progress is simply replaced.
    EXPECT_FALSE(storage.values.contains(ASIDE_KEY));
  }
}

TEST(CourseProgress, UnreadableTextIsKeptAsideBeforeTheFirstChange) {
  // Three ways to be unreadable: not JSON, JSON that is not an object, and an object whose
  // completedLessons is not a list.
  const std::string junk[] = {"not json at all", "[1, 2]", R"({"completedLessons": {}})"};
  for (const std::string& stored : junk) {
    SCOPED_TRACE(stored);
    MemoryKeyValueStore storage;
    storage.values[COURSE_PROGRESS_KEY] = stored;
    CourseProgress progress = loadCourseProgress(storage);
    EXPECT_TRUE(progress.completedLessons.empty());
    // Loading alone moves nothing. The first change copies the old text aside and then replaces it
    // under the main key.
    progress = setLessonComplete(storage, progress, "basics", "light-an-led", true);
    EXPECT_EQ(storage.values.at(COURSE_PROGRESS_KEY),
              R"({"completedLessons":["basics:light-an-led"]})");
    EXPECT_EQ(storage.values.at(ASIDE_KEY), stored);
    // Once valid progress is stored, later changes copy nothing more.
    setLessonComplete(storage, progress, "basics", "ohms-law", true);
    // Counts over both changes: the first made the copy, and the second found readable progress
    // and left the aside key alone.
    EXPECT_EQ(storage.writesOf(ASIDE_KEY), 1);
  }
}

TEST(CourseProgress, AnEarlierCopyAsideIsNeverOverwritten) {
  MemoryKeyValueStore storage;
  storage.values[ASIDE_KEY] = "first";
  storage.values[ASIDE_KEY + ":2"] = "second";
  storage.values[COURSE_PROGRESS_KEY] = "third";
  // Starts from empty progress without loading first, so the unreadable text has to be noticed
  // while saving. The plain aside key and ":2" are taken, so "third" lands under ":3".
  setLessonComplete(storage, {}, "basics", "ohms-law", true);
  EXPECT_EQ(storage.values.at(ASIDE_KEY), "first");
  EXPECT_EQ(storage.values.at(ASIDE_KEY + ":2"), "second");
  EXPECT_EQ(storage.values.at(ASIDE_KEY + ":3"), "third");
  EXPECT_EQ(storage.values.at(COURSE_PROGRESS_KEY), R"({"completedLessons":["basics:ohms-law"]})");
}

// Storage that refuses the copy aside must not receive the new progress over the only copy.
class RefusingAside : public MemoryKeyValueStore {
 public:
  bool set(const std::string& key, const std::string& value) override {
    // Matching by prefix also refuses the numbered variants, so no spare key is left to fall back
    // on.
    if (key.starts_with(ASIDE_KEY)) return false;
    return MemoryKeyValueStore::set(key, value);
  }
};

TEST(CourseProgress, RefusedWritesAreReportedAndLeaveStoredTextAlone) {
  RefusingAside refusingAside;
  refusingAside.values[COURSE_PROGRESS_KEY] = "{broken";
  // withLessonComplete takes no storage and only works out the new value, so saving can be tested
  // on its own.
  CourseProgress progress = withLessonComplete({}, "basics", "ohms-law", true);
  // The copy aside has to succeed before the main key is overwritten. When it is refused, saving
  // reports false and "{broken" stays where it was.
  EXPECT_FALSE(saveCourseProgress(refusingAside, progress));
  EXPECT_EQ(refusingAside.values.at(COURSE_PROGRESS_KEY), "{broken");

  MemoryKeyValueStore full;
  // Here every write is refused, including the one to the main key.
  full.refuseWrites = true;
  EXPECT_FALSE(saveCourseProgress(full, progress));
  // The change itself still holds for the caller.
  EXPECT_TRUE(isLessonComplete(setLessonComplete(full, {}, "basics", "ohms-law", true), "basics",
                               "ohms-law"));

  // The counterpart to the refusals above: the same progress saves and returns true when storage
  // accepts it.
  MemoryKeyValueStore fine;
  EXPECT_TRUE(saveCourseProgress(fine, progress));
}

TEST(CourseLevels, FourLevelsOfThreeLessonsWithDistinctKeys) {
  const char* levelIds[] = {"basics", "series-parallel", "semiconductors-sensors",
                            "microcontrollers"};
  // An assertion rather than an expectation, because the loop below indexes levelIds, which has
  // four entries, by level.
  ASSERT_EQ(COURSE_LEVELS.size(), 4u);
  EXPECT_EQ(courseLessonCount(), 12u);
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < COURSE_LEVELS.size(); ++i) {
    EXPECT_EQ(COURSE_LEVELS[i].id, levelIds[i]);
    EXPECT_EQ(COURSE_LEVELS[i].lessons.size(), 3u);
    for (const Lesson& lesson : COURSE_LEVELS[i].lessons) {
      EXPECT_FALSE(lesson.title.empty() || lesson.objective.empty() || lesson.explanation.empty() ||
                   lesson.hint.empty())
          << lesson.id;
      // Keys are collected in course order, so with three lessons per level, index 4 is the second
      // lesson of the second level (1 * 3 + 1).
      keys.push_back(lessonKey(COURSE_LEVELS[i].id, lesson.id));
    }
  }
  EXPECT_EQ(keys.front(), "basics:light-an-led");
  EXPECT_EQ(keys[4], "series-parallel:parallel-leds");
  EXPECT_EQ(keys.back(), "microcontrollers:peripherals");
  // Sorting puts equal keys side by side, where adjacent_find can see them. It has to come after
  // the checks by position, as it destroys the course order.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

// The texts carry their typography exactly: em dashes, the multiplication sign, ohms and the
// quotes inside a text.
TEST(CourseLevels, TextsKeepTheirTypography) {
  // The comparison is exact, so a plain hyphen in place of the em dash would fail it.
  EXPECT_EQ(COURSE_LEVELS[0].title, "Level 1 \u2014 Basics");
  EXPECT_EQ(COURSE_LEVELS[1].title, "Level 2 \u2014 Series & Parallel");
  EXPECT_EQ(COURSE_LEVELS[0].lessons[1].title, "Ohm's Law: V = I \u00D7 R");
  EXPECT_EQ(COURSE_LEVELS[1].lessons[0].hint,
            "Total series resistance is just the sum: two 220\u03A9 resistors in series behave "
            "like one 440\u03A9 resistor.");
  EXPECT_EQ(COURSE_LEVELS[0].lessons[2].hint,
            "A Pushbutton defaults to open (off) \u2014 it's \"normally open,\" meant to be held "
            "closed rather than left on.");
  EXPECT_EQ(COURSE_LEVELS[2].lessons[2].explanation,
            "A Fuse is normally closed (intact) and lets current flow like a wire; toggling it "
            "\"blown\" behaves like an open switch. Real fuses blow automatically past a current "
            "rating \u2014 here it's a manual toggle for exploring \"what happens if this "
            "circuit is protected.\"");
}

// Current runs through a diode from terminal 0 to terminal 1, so the hint names terminal 0 as
// the anode.
TEST(CourseLevels, TheDiodeHintNamesTerminalZeroAsTheAnode) {
  const Lesson& diode = COURSE_LEVELS[2].lessons[0];
  // The lesson is picked by position, so its id is checked first: if the lessons are reordered,
  // the test stops here instead of reporting a wrong hint.
  ASSERT_EQ(diode.id, "diode-polarity");
  // The hint holds two different minus characters: U+2212 beside the red dot and an ordinary
  // hyphen in "from + to -".
  EXPECT_EQ(diode.hint,
            "Terminal 0 (green dot, +) is the anode/positive side; terminal 1 (red dot, \u2212) "
            "is the cathode/negative side \u2014 current only flows from + to -.");
}

}  // namespace
}  // namespace sparkbench
