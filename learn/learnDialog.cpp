/*
 * Builds the course panel, keeps the learner's progress and judges the live circuit for the chosen
 * lesson. The constructor fills rows_ and the lesson pane before anything can be selected, because
 * selected_ and the click handlers point into rows_. progress_ is the state the view follows: a
 * toggle of the check box replaces it and tries to store it, then refresh() redraws the count, the
 * marks and the check box from it. A passed circuit check sets that same check box, so it joins
 * the path of a click.
 */
#include "learn/learnDialog.hpp"

#include <atkmm/object.h>
#include <gtkmm/viewport.h>

#include "lib/records/valueLabels.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {

namespace {

constexpr int MARK_GAP = 6;     // 0.375 rem between a lesson's mark and its title
constexpr int PANEL_GAP = 12;   // 0.75 rem between header and body
constexpr int CHECK_EXTRA = 8;  // 0.5 rem above the check box, on top of the column gap

// A label that wraps at the width of its column instead of widening it.
Gtk::Label& styleText(Gtk::Label& label, const char* cssClass) {
  return wrapLabel(label, cssClass, WrapWidth::Filling);
}

// The label is managed, so the box deletes it; the returned reference is good only until the box
// or the label is deleted.
Gtk::Label& addText(Gtk::Box& box, const std::string& text, const char* cssClass) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  box.pack_start(styleText(*label, cssClass), Gtk::PACK_SHRINK);
  return *label;
}

// Works only after the content has been added: GTK wraps a child that cannot scroll by itself in a
// viewport of its own, and that viewport draws a second frame.
void dropViewportFrame(Gtk::ScrolledWindow& scroller) {
  scroller.set_shadow_type(Gtk::SHADOW_NONE);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
}

}  // namespace

std::string expectationLine(const ExpectationResult& result) {
  const Expectation& expectation = result.expectation;
  const bool current = expectation.metric == CURRENT_METRIC;
  auto measure = [current](double value) {
    return current ? formatAmps(value) : formatVolts(value);
  };
  // The value carries its unit now, so the unit after the description goes.
  std::string description = expectation.description;
  // Only a suffix is cut, so a unit in the middle of a description stays: "LED current (A)"
  // becomes "LED current", and the value that follows brings mA or the like.
  for (std::string_view unit : {" (A)", " (V)"}) {
    if (description.ends_with(unit)) description.resize(description.size() - unit.size());
  }
  // A missing reading must not go through measure(), which takes a plain number; the empty
  // optional gives the text for "no value" instead.
  std::string actual = result.actual ? measure(*result.actual) : formatMeasure(std::nullopt);
  // Why a reading is 0 when the part's piece of the circuit did not solve.
  if (result.unsolved) actual += " (this part's circuit did not solve: " + *result.unsolved + ")";
  return description + ": " + actual + ", needs " + expectation.comparator + " " +
         measure(expectation.thresholdAbs);
}

// Stored entries for lessons the course does not have count too, so the first number can exceed
// the second.
std::string progressLine(const CourseProgress& progress) {
  return std::to_string(progress.completedLessons.size()) + " / " +
         std::to_string(courseLessonCount()) + " lessons complete";
}

LearnDialog::LearnDialog(KeyValueStore& storage, std::function<void()> close,
                         std::function<Circuit()> liveCircuit,
                         std::shared_ptr<std::string> chosenLesson)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, PANEL_GAP),
      storage_(storage),
      onClose_(std::move(close)),
      liveCircuit_(std::move(liveCircuit)),
      chosenLesson_(std::move(chosenLesson)),
      progress_(loadCourseProgress(storage)) {
  get_style_context()->add_class("dialog-panel");
  get_style_context()->add_class("learn-panel");
  set_size_request(LEARN_PANEL_WIDTH, -1);

  title_.get_style_context()->add_class("dialog-title");
  title_.set_xalign(0);
  progressLabel_.get_style_context()->add_class("learn-progress");
  progressLabel_.set_xalign(0);
  saveFailure_.get_style_context()->add_class("learn-save-failure");
  saveFailure_.set_xalign(0);
  headings_.pack_start(title_, Gtk::PACK_SHRINK);
  headings_.pack_start(progressLabel_, Gtk::PACK_SHRINK);
  headings_.pack_start(saveFailure_, Gtk::PACK_SHRINK);
  close_.get_style_context()->add_class("dialog-close");
  close_.set_valign(Gtk::ALIGN_START);
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.signal_clicked().connect([this] {
    if (onClose_) onClose_();
  });
  header_.pack_start(headings_, Gtk::PACK_EXPAND_WIDGET);
  header_.pack_end(close_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);

  buildLessonList();
  buildLessonPane();
  // The divider between the list and the lesson can be dragged.
  body_.pack1(listScroller_, false, false);
  // The first flag gives this pane the extra height when the panel grows, while the list above
  // keeps its own. The second flag, false for both, stops the divider from squeezing either below
  // its minimum, which is 96 pixels for the list.
  body_.pack2(paneScroller_, true, false);
  body_.set_position(LESSON_LIST_HEIGHT);
  body_.set_wide_handle(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  // Has to run before the no-show-all flags below are set. show_all skips a flagged widget
  // together with its children, so a lesson column flagged earlier would come up empty when
  // select() shows it. Once set, the flags keep these widgets hidden when a parent calls show_all
  // later.
  show_all_children();
  // Shown only after a write that storage refused.
  saveFailure_.set_no_show_all(true);
  saveFailure_.hide();
  lessonColumn_.set_no_show_all(true);
  lessonColumn_.hide();
  check_.set_no_show_all(true);
  check_.hide();
  // Needed even without a remembered lesson, since the count and the marks come from the stored
  // progress.
  refresh();
  // A remembered key that matches no row selects nothing and leaves the placeholder showing.
  // select() writes the same key back, so the comparison does not change during the loop.
  if (chosenLesson_) {
    for (const LessonRow& row : rows_) {
      if (lessonKey(row.level->id, row.lesson->id) == *chosenLesson_) select(row);
    }
  }
}

void LearnDialog::buildLessonList() {
  listScroller_.get_style_context()->add_class("lesson-list");
  listScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  listScroller_.set_size_request(-1, 96);
  listScroller_.add(list_);
  dropViewportFrame(listScroller_);

  rows_.reserve(courseLessonCount());
  for (const CourseLevel& level : COURSE_LEVELS) {
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    addText(*block, std::string(level.title), "level-title");
    addText(*block, std::string(level.description), "level-description");
    for (const Lesson& lesson : level.lessons) {
      auto* button = Gtk::manage(new Gtk::Button());
      button->get_style_context()->add_class("lesson-button");
      button->set_relief(Gtk::RELIEF_NONE);
      // The button holds a box instead of a text label, so assistive technology is given the title
      // explicitly.
      button->get_accessible()->set_name(std::string(lesson.title));
      auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, MARK_GAP));
      auto* mark = Gtk::manage(new Gtk::Label(INCOMPLETE_MARK));
      mark->set_valign(Gtk::ALIGN_START);
      content->pack_start(*mark, Gtk::PACK_SHRINK);
      content->pack_start(
          styleText(*Gtk::manage(new Gtk::Label(std::string(lesson.title))), "lesson-button-title"),
          Gtk::PACK_EXPAND_WIDGET);
      button->add(*content);
      block->pack_start(*button, Gtk::PACK_SHRINK);
      // The row keeps pointers into COURSE_LEVELS, which must therefore outlive the dialog.
      rows_.push_back({&level, &lesson, button, mark});
    }
    list_.pack_start(*block, Gtk::PACK_SHRINK);
  }
  // The rows are in place now, so their addresses stay put.
  for (const LessonRow& row : rows_) {
    // The handler captures the element of rows_ by reference, and selected_ keeps its address as
    // well, so rows_ must not grow, shrink or be reordered after this loop.
    row.button->signal_clicked().connect([this, &row] { select(row); });
  }
}

// The placeholder and the lesson column share one pane; select() hides the first and shows the
// second.
void LearnDialog::buildLessonPane() {
  paneScroller_.get_style_context()->add_class("lesson-pane");
  paneScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  paneScroller_.set_hexpand(true);
  paneScroller_.add(pane_);
  dropViewportFrame(paneScroller_);

  styleText(placeholder_, "lesson-placeholder");
  pane_.pack_start(placeholder_, Gtk::PACK_SHRINK);

  lessonColumn_.pack_start(styleText(lessonTitle_, "lesson-title"), Gtk::PACK_SHRINK);
  lessonColumn_.pack_start(styleText(goal_, "lesson-goal"), Gtk::PACK_SHRINK);
  lessonColumn_.pack_start(styleText(explanation_, "lesson-explanation"), Gtk::PACK_SHRINK);
  lessonColumn_.pack_start(styleText(hint_, "lesson-hint"), Gtk::PACK_SHRINK);
  check_.get_style_context()->add_class("lesson-check");
  check_.set_halign(Gtk::ALIGN_START);
  check_.signal_clicked().connect([this] { onCheckCircuit(); });
  lessonColumn_.pack_start(check_, Gtk::PACK_SHRINK);
  lessonColumn_.pack_start(checkResults_, Gtk::PACK_SHRINK);
  complete_.get_style_context()->add_class("lesson-complete");
  complete_.set_margin_top(CHECK_EXTRA);
  complete_.set_halign(Gtk::ALIGN_START);
  // This signal fires for set_active() as well as for a click, which is why refresh() guards its
  // own change with updating_.
  complete_.signal_toggled().connect([this] { onCompleteToggled(); });
  lessonColumn_.pack_start(complete_, Gtk::PACK_SHRINK);
  pane_.pack_start(lessonColumn_, Gtk::PACK_SHRINK);
}

const LearnDialog::LessonRow* LearnDialog::findRow(std::string_view levelId,
                                                   std::string_view lessonId) const {
  for (const LessonRow& row : rows_) {
    if (row.level->id == levelId && row.lesson->id == lessonId) return &row;
  }
  return nullptr;
}

Gtk::Button* LearnDialog::lessonButton(std::string_view levelId, std::string_view lessonId) {
  const LessonRow* row = findRow(levelId, lessonId);
  return row ? row->button : nullptr;
}

Gtk::Label* LearnDialog::lessonMark(std::string_view levelId, std::string_view lessonId) {
  const LessonRow* row = findRow(levelId, lessonId);
  return row ? row->mark : nullptr;
}

// Keeps the address of the row, so the argument must be an element of rows_ and not a copy.
void LearnDialog::select(const LessonRow& row) {
  if (selected_) selected_->button->get_style_context()->remove_class("selected");
  selected_ = &row;
  if (chosenLesson_) *chosenLesson_ = lessonKey(row.level->id, row.lesson->id);
  row.button->get_style_context()->add_class("selected");
  const Lesson& lesson = *row.lesson;
  lessonTitle_.set_text(std::string(lesson.title));
  goal_.set_text("Goal: " + std::string(lesson.objective));
  explanation_.set_text(std::string(lesson.explanation));
  hint_.set_text("\U0001F4A1 " + std::string(lesson.hint));
  // The verdict on display belongs to the lesson chosen before.
  clearCheckResult();
  // The button needs both a source for the circuit and a check for this lesson; onCheckCircuit()
  // tests the same two conditions again.
  check_.set_visible(liveCircuit_ && findLessonCheck(row.level->id, lesson.id));
  placeholder_.hide();
  lessonColumn_.show();
  // The scroll position would otherwise carry over from the previous lesson and could open a long
  // one halfway down.
  paneScroller_.get_vadjustment()->set_value(0);
  refresh();
}

// Handles a click and a passed circuit check alike. The failure message follows the latest write,
// so a later one that succeeds hides it again.
void LearnDialog::onCompleteToggled() {
  if (updating_ || !selected_) return;
  progress_ = withLessonComplete(progress_, selected_->level->id, selected_->lesson->id,
                                 complete_.get_active());
  // The learner keeps what they ticked for this session even when storage refuses it, and
  // is told that it was not kept.
  saveFailure_.set_visible(!saveCourseProgress(storage_, progress_));
  refresh();
}

// The verification runs inside the click handler, and the window waits for it. A stepped lesson
// takes 41 steps per check with the default run: 0, 100, ... up to and including 4000 ms. A failed
// verdict leaves an existing tick alone.
void LearnDialog::onCheckCircuit() {
  if (!selected_ || !liveCircuit_) return;
  const LessonCheck* lesson = findLessonCheck(selected_->level->id, selected_->lesson->id);
  if (!lesson) return;
  const ChallengeResult result = verifyLesson(*lesson, liveCircuit_());
  showCheckResult(result);
  // Ticking goes through the check box's own handler, so it is stored like a click.
  if (result.passed && !complete_.get_active()) complete_.set_active(true);
}

// get_children() returns a separate vector, so deleting widgets does not disturb the loop. Each
// result box takes its managed labels with it.
void LearnDialog::clearCheckResult() {
  // Deleting a child takes it out of the box.
  for (Gtk::Widget* child : checkResults_.get_children()) delete child;
}

void LearnDialog::showCheckResult(const ChallengeResult& result) {
  clearCheckResult();
  const char* verdict = result.passed ? "passed" : "failed";
  Gtk::Label& summary =
      addText(checkResults_, result.passed ? LESSON_PASSED_TEXT : LESSON_NOT_YET_TEXT,
              "lesson-check-summary");
  summary.get_style_context()->add_class(verdict);
  for (const CheckResult& check : result.checkResults) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    box->get_style_context()->add_class("lesson-check-result");
    box->get_style_context()->add_class(check.passed ? "passed" : "failed");
    addText(*box,
            std::string(check.passed ? PASSED_MARK : FAILED_MARK) + " " + check.check.description,
            "lesson-check-title");
    // This line and the notice can both appear: in a stepped lesson one expectation may name a
    // part the circuit lacks while another was never measured.
    if (!check.resolvedAllRefs) addText(*box, MISSING_COMPONENT_TEXT, "lesson-check-missing");
    if (check.notice) addText(*box, *check.notice, "lesson-check-missing");
    for (const ExpectationResult& expectation : check.expectationResults) {
      addText(*box, expectationLine(expectation), "lesson-check-value");
    }
    checkResults_.pack_start(*box, Gtk::PACK_SHRINK);
  }
  // Widgets start hidden in GTK 3, and these were made after the constructor's
  // show_all_children().
  checkResults_.show_all();
}

void LearnDialog::refresh() {
  progressLabel_.set_text(progressLine(progress_));
  for (const LessonRow& row : rows_) {
    const bool done = isLessonComplete(progress_, row.level->id, row.lesson->id);
    row.mark->set_text(done ? COMPLETE_MARK : INCOMPLETE_MARK);
  }
  // Before the first choice there is no lesson for the check box to reflect.
  if (!selected_) return;
  // set_active() emits the toggled signal before it returns. Without the flag, going from a
  // completed lesson to an open one would count as unticking the new lesson, and merely choosing
  // it would write to storage.
  updating_ = true;
  complete_.set_active(isLessonComplete(progress_, selected_->level->id, selected_->lesson->id));
  updating_ = false;
}

}  // namespace sparkbench
