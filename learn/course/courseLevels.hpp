// The built-in course: four levels of three lessons each, from lighting an LED to programming
// the ESP32 board. The course is fixed data, kept here and nowhere else, so that the dialog and
// headless tools read the same lessons.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace sparkbench {

struct Lesson {
  std::string_view id;
  std::string_view title;
  std::string_view objective;
  std::string_view explanation;
  std::string_view hint;
};

struct CourseLevel {
  std::string_view id;
  std::string_view title;
  std::string_view description;
  std::span<const Lesson> lessons;
};

extern const std::array<CourseLevel, 4> COURSE_LEVELS;

// How many lessons the course has in all (12).
std::size_t courseLessonCount();

// A lesson's key: the level's id, a colon and the lesson's id ("basics:light-an-led").
std::string lessonKey(std::string_view levelId, std::string_view lessonId);

}  // namespace sparkbench
