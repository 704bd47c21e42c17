/*
 * Keeps the list of completed lessons as JSON text in the key-value store. Loading and saving
 * share readCourseProgress() as the test of what is readable, so text that loads as no progress is
 * the text that saving copies aside. Changes are made on values: withLessonComplete() returns a
 * new progress, and setLessonComplete() also writes it.
 */
#include "learn/course/courseProgress.hpp"

#include <algorithm>
#include <optional>

#include "learn/course/courseLevels.hpp"
#include "lib/circuit/unreadableText.hpp"
#include "lib/records/circuitJson.hpp"

namespace sparkbench {
namespace {

constexpr const char* COMPLETED_LESSONS = "completedLessons";

// The progress held by stored text, or nothing when the text cannot be read as progress.
std::optional<CourseProgress> readCourseProgress(std::string_view text) {
  ReadResult<Json> parsed = parseJson(text);
  if (!parsed || !parsed.value->is_object()) return std::nullopt;
  auto list = parsed.value->find(COMPLETED_LESSONS);
  if (list == parsed.value->end() || !list->is_array()) return std::nullopt;
  CourseProgress progress;
  // Skips entries of other types instead of rejecting the list: ["basics:ohms-law", 7] gives one
  // key.
  for (const Json& entry : *list) {
    if (entry.is_string()) progress.completedLessons.push_back(entry.get<std::string>());
  }
  return progress;
}

bool contains(const CourseProgress& progress, const std::string& key) {
  return std::find(progress.completedLessons.begin(), progress.completedLessons.end(), key) !=
         progress.completedLessons.end();
}

}  // namespace

CourseProgress loadCourseProgress(KeyValueStore& storage) {
  std::optional<std::string> text = storage.get(COURSE_PROGRESS_KEY);
  if (!text) return {};
  return readCourseProgress(*text).value_or(CourseProgress{});
}

bool isLessonComplete(const CourseProgress& progress, std::string_view levelId,
                      std::string_view lessonId) {
  return contains(progress, lessonKey(levelId, lessonId));
}

// The given progress is not altered. Marking a completed lesson again returns an equal value, so
// no second copy of its key is added and its place in the order stays.
CourseProgress withLessonComplete(const CourseProgress& progress, std::string_view levelId,
                                  std::string_view lessonId, bool done) {
  const std::string key = lessonKey(levelId, lessonId);
  if (contains(progress, key) == done) return progress;
  CourseProgress next = progress;
  if (done) {
    next.completedLessons.push_back(key);
  } else {
    std::erase(next.completedLessons, key);
  }
  return next;
}

bool saveCourseProgress(KeyValueStore& storage, const CourseProgress& progress) {
  // Read again at every save rather than remembered from loading: whatever is stored now is
  // what this write would replace.
  std::optional<std::string> stored = storage.get(COURSE_PROGRESS_KEY);
  // Empty text is no readable progress either, but it holds nothing to keep, so it is simply
  // replaced.
  if (stored && !stored->empty() && !readCourseProgress(*stored)) {
    // Has to succeed before the write below, which replaces the only copy of the old text.
    if (!keepUnreadableText(storage, COURSE_PROGRESS_KEY, *stored)) return false;
  }
  Json list = Json::array();
  for (const std::string& key : progress.completedLessons) list.push_back(key);
  Json json = Json::object();
  json[COMPLETED_LESSONS] = std::move(list);
  return storage.set(COURSE_PROGRESS_KEY, writeJson(json));
}

CourseProgress setLessonComplete(KeyValueStore& storage, const CourseProgress& progress,
                                 std::string_view levelId, std::string_view lessonId, bool done) {
  // The save runs even when the mark changed nothing, and its result does not affect what is
  // returned, so the caller's progress can be ahead of the stored one.
  CourseProgress next = withLessonComplete(progress, levelId, lessonId, done);
  saveCourseProgress(storage, next);
  return next;
}

}  // namespace sparkbench
