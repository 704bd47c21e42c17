/*
 * Checks option values before a run: one function turns digits into a bounded number, the other
 * says why a lesson key cannot be graded.
 */
#include "tools/sparkbench-sim/optionValues.hpp"

#include "learn/course/courseLevels.hpp"
#include "learn/course/lessonChecks.hpp"

namespace sparkbench::sim {

std::optional<long> parseCount(std::string_view text, long min, long max) {
  // At most nine digits keep the value below 1,000,000,000, so the sum below cannot overflow even
  // a 32-bit long.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<std::string> checkLessonKey(std::string_view key) {
  if (findLessonCheck(key)) return std::nullopt;
  for (const CourseLevel& level : COURSE_LEVELS) {
    for (const Lesson& lesson : level.lessons) {
      if (lessonKey(level.id, lesson.id) == key) {
        return "--lesson: lesson " + std::string(key) + " has no circuit check";
      }
    }
  }
  return "--lesson: unknown lesson " + std::string(key) +
         " (expected LEVEL:LESSON, as basics:light-an-led)";
}

}  // namespace sparkbench::sim
