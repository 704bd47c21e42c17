// The course dialog behind the toolbar's "Learn" button: the lessons by level on the left, the
// chosen lesson's goal, explanation and hint on the right, and a check box that marks it
// complete. Progress is read from storage when the dialog is built, that is at every opening,
// and written at every change; the selection lives only as long as the dialog. A lesson that
// the circuit can show has a "Check my circuit" button under its hint: it judges the live
// circuit with the lesson's checks, lists each with its measured values, and ticks the lesson
// when all of them pass.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "learn/course/courseLevels.hpp"
#include "learn/course/courseProgress.hpp"
#include "learn/course/lessonChecks.hpp"
#include "lib/circuit/platform.hpp"
#include "lib/simulation/challengeText.hpp"

namespace sparkbench {

inline constexpr const char* LEARN_TITLE = "Learn Sparkbench";
inline constexpr const char* NO_LESSON_TEXT = "Pick a lesson from the list to get started.";
inline constexpr const char* MARK_COMPLETE_TEXT = "Mark this lesson complete";
inline constexpr const char* PROGRESS_NOT_SAVED = "Could not save your progress.";
inline constexpr const char* CHECK_CIRCUIT_TEXT = "Check my circuit";
inline constexpr const char* LESSON_PASSED_TEXT = "\u2705 Your circuit does what this lesson asks!";
inline constexpr const char* LESSON_NOT_YET_TEXT = "\u274C Not quite yet";
inline constexpr const char* PASSED_MARK = "\u2705";  // ✅
inline constexpr const char* FAILED_MARK = "\u274C";  // ❌

inline constexpr const char* COMPLETE_MARK = "\u2705";    // ✅
inline constexpr const char* INCOMPLETE_MARK = "\u2B1C";  // ⬜
// The course stands in a column beside the canvas: the lesson list over the chosen lesson.
inline constexpr int LEARN_PANEL_WIDTH = 352;   // 22 rem
inline constexpr int LESSON_LIST_HEIGHT = 224;  // 14 rem, until the learner drags the divider

// "3 / 12 lessons complete": every stored entry counts, known lesson or not.
std::string progressLine(const CourseProgress& progress);

// One line of a check's result, in the units of the canvas's value labels: "LED current:
// 13.9 mA, needs > 1 mA"; "n/a" for a part the circuit lacks.
std::string expectationLine(const ExpectationResult& result);

class LearnDialog : public Gtk::Box {
 public:
  // `liveCircuit` gives the circuit on the canvas at the moment of a check; without one no
  // lesson offers "Check my circuit".
  // `chosenLesson` (a lesson key, "basics:light-an-led") outlives the panel: the lesson chosen
  // last is shown again when the panel opens again.
  LearnDialog(KeyValueStore& storage, std::function<void()> close,
              std::function<Circuit()> liveCircuit = {},
              std::shared_ptr<std::string> chosenLesson = {});

  // What the user sees and uses, for tests and assistive technology.
  Gtk::Label& progressLabel() { return progressLabel_; }
  Gtk::Label& saveFailureLabel() { return saveFailure_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Label& placeholder() { return placeholder_; }
  Gtk::Box& lessonPane() { return lessonColumn_; }
  Gtk::Label& lessonTitle() { return lessonTitle_; }
  Gtk::Label& goal() { return goal_; }
  Gtk::Label& explanation() { return explanation_; }
  Gtk::Label& hint() { return hint_; }
  Gtk::CheckButton& completeCheck() { return complete_; }
  Gtk::Button& checkButton() { return check_; }
  // The verdict of the last check: a summary line, then one box per check.
  Gtk::Box& checkResults() { return checkResults_; }
  // The list button of a lesson and its mark; null for a lesson the course does not have.
  Gtk::Button* lessonButton(std::string_view levelId, std::string_view lessonId);
  Gtk::Label* lessonMark(std::string_view levelId, std::string_view lessonId);

  const CourseProgress& progress() const { return progress_; }

 private:
  struct LessonRow {
    const CourseLevel* level;
    const Lesson* lesson;
    Gtk::Button* button;
    Gtk::Label* mark;
  };

  void buildLessonList();
  void buildLessonPane();
  void select(const LessonRow& row);
  void onCompleteToggled();
  void onCheckCircuit();
  void showCheckResult(const ChallengeResult& result);
  void clearCheckResult();
  void refresh();
  const LessonRow* findRow(std::string_view levelId, std::string_view lessonId) const;

  KeyValueStore& storage_;
  std::function<void()> onClose_;
  std::function<Circuit()> liveCircuit_;
  std::shared_ptr<std::string> chosenLesson_;
  CourseProgress progress_;
  std::vector<LessonRow> rows_;
  const LessonRow* selected_ = nullptr;
  bool updating_ = false;  // set while the check box is being set to match the progress

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box headings_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label title_{LEARN_TITLE};
  Gtk::Label progressLabel_;
  Gtk::Label saveFailure_{PROGRESS_NOT_SAVED};
  Gtk::Button close_{"Close"};

  Gtk::Paned body_{Gtk::ORIENTATION_VERTICAL};
  Gtk::ScrolledWindow listScroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::ScrolledWindow paneScroller_;
  Gtk::Box pane_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label placeholder_{NO_LESSON_TEXT};
  Gtk::Box lessonColumn_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label lessonTitle_;
  Gtk::Label goal_;
  Gtk::Label explanation_;
  Gtk::Label hint_;
  Gtk::Button check_{CHECK_CIRCUIT_TEXT};
  Gtk::Box checkResults_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::CheckButton complete_{MARK_COMPLETE_TEXT};
};

}  // namespace sparkbench
