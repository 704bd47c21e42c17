// Which lessons the learner has marked complete, kept in the key-value store under
// "circuit-simulator:courseProgress" as {"completedLessons": [lesson keys in marking order]},
// apart from projects and settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/circuit/platform.hpp"

namespace sparkbench {

inline constexpr const char* COURSE_PROGRESS_KEY = "circuit-simulator:courseProgress";

struct CourseProgress {
  // Lesson keys in the order they were marked; keys that name no lesson are kept and counted.
  std::vector<std::string> completedLessons;

  bool operator==(const CourseProgress&) const = default;
};

// The stored progress. Absent, not JSON, not an object or without a list in completedLessons:
// no progress. Entries that are not texts are dropped; the others keep their stored order.
CourseProgress loadCourseProgress(KeyValueStore& storage);

bool isLessonComplete(const CourseProgress& progress, std::string_view levelId,
                      std::string_view lessonId);

// The progress with the lesson marked done or not done: unchanged when it already is so,
// otherwise with the key added at the end, or with every copy of it taken out.
CourseProgress withLessonComplete(const CourseProgress& progress, std::string_view levelId,
                                  std::string_view lessonId, bool done);

// Writes the progress as JSON. Stored text that could not be read is first copied aside
// (circuit-simulator:courseProgress:unreadable), so nothing stored is lost; false when storage
// refused either write, and then the stored text is left as it was.
bool saveCourseProgress(KeyValueStore& storage, const CourseProgress& progress);

// withLessonComplete, then saveCourseProgress; the new progress either way.
CourseProgress setLessonComplete(KeyValueStore& storage, const CourseProgress& progress,
                                 std::string_view levelId, std::string_view lessonId, bool done);

}  // namespace sparkbench
