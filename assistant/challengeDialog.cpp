/*
 * Runs two flows in one panel. submit() sends the goal and a summary of the circuit to the
 * service, and generated() reads the answer into `challenge_` or sets an error. verify() judges
 * the circuit on the spot, without a request, and stores the outcome in `result_`. The handlers
 * change these fields first and then call showChallenge(), showResult() or showState(), which draw
 * from them; a changed field is not visible until the matching one has run.
 */
#include "assistant/challengeDialog.hpp"

#include <gtkmm/viewport.h>

#include <string_view>
#include <variant>

#include "assistant/client/assistantEndpoints.hpp"
#include "assistant/client/serviceText.hpp"
#include "assistant/client/trimText.hpp"
#include "lib/records/valueLabels.hpp"
#include "lib/simulation/challengeJson.hpp"
#include "lib/simulation/challengeText.hpp"
#include "lib/simulation/circuitSummary.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {
namespace {

constexpr const char* PASS_MARK = "\u2713";
constexpr const char* FAIL_MARK = "\u2717";

// A description is a sentence: a longer one is cut, so that fifty checks of a hundred
// expectations each still make a result that lays out at once.
constexpr std::size_t DESCRIPTION_LIMIT = 300;

// A description of the challenge, as the service wrote it, inside a line of the dialog's own.
std::string serviceWords(const std::string& text) {
  // The text is cut before it is isolated, so that the cut cannot take away what isolatedText()
  // adds around it.
  return isolatedText(cleanServiceText(text, DESCRIPTION_LIMIT));
}

// A label of the card or the results holding the service's words.
Gtk::Label& serviceLabel(Gtk::Label& label, const char* cssClass, const std::string& text) {
  // Cleans nothing itself: callers put the service's part of the text through serviceWords()
  // beforehand.
  wrapLabel(label, cssClass);
  setWrappedText(label, text);
  return label;
}

std::vector<std::string> labelTexts(const Gtk::Container& box) {
  std::vector<std::string> texts;
  // Looks at direct children alone, in the box's order, and passes over those that are not labels.
  for (const Gtk::Widget* child : box.get_children()) {
    if (const auto* label = dynamic_cast<const Gtk::Label*>(child)) {
      texts.push_back(withoutLayoutMarks(label->get_text().raw()));
    }
  }
  return texts;
}

}  // namespace

std::string checkResultHeading(const CheckResult& result) {
  return std::string(result.passed ? PASS_MARK : FAIL_MARK) + " " +
         serviceWords(result.check.description);
}

std::string expectationResultLine(const ExpectationResult& result) {
  const Expectation& expectation = result.expectation;
  // In the canvas's units ("13.91 mA", "4.98 V"), so the unit after the description goes.
  std::string description = expectation.description;
  // The suffix has to match exactly, space included: "LED current (A)" becomes "LED current",
  // while "LED current(A)" stays whole.
  for (std::string_view unit : {" (A)", " (V)"}) {
    if (description.ends_with(unit)) description.resize(description.size() - unit.size());
  }
  // Stands when there is no actual value, so the line still has something in the measure's place.
  std::string measure = formatMeasure(std::nullopt);
  if (result.actual) {
    // Every metric other than current is written in volts.
    measure = expectation.metric == CURRENT_METRIC ? formatAmps(*result.actual)
                                                   : formatVolts(*result.actual);
  }
  if (result.unsolved) measure += " (this part's circuit did not solve: " + *result.unsolved + ")";
  return serviceWords(description) + ": " + measure + " " + (result.passed ? PASS_MARK : FAIL_MARK);
}

std::string describeChallengeFailure(const AiError& error) {
  if (const auto* answered = std::get_if<ApiError>(&error)) {
    // Rate limiting is the one service code with its own message here; others, "ai_unavailable"
    // among them, get the general one.
    return answered->code == RATE_LIMITED_CODE ? RATE_LIMITED_MESSAGE : CHALLENGE_FAILED_MESSAGE;
  }
  // The remaining alternative is RequestFailure. Its reason is not shown to the user.
  return AI_UNREACHABLE_MESSAGE;
}

std::string unreadableChallengeMessage(const std::string& why) {
  return "The AI\u2019s challenge could not be used (" + why + "). Please try again.";
}

ChallengeDialog::ChallengeDialog(AssistantApi& api, CircuitStore& store,
                                 std::function<void()> close)
    : DialogPanel(CHALLENGE_DIALOG_WIDTH, CHALLENGE_MAX_WINDOW_SHARE),
      api_(api),
      store_(store),
      onClose_(std::move(close)),
      self_(std::make_shared<ChallengeDialog*>(this)) {
  get_style_context()->add_class("challenge-dialog");

  buildDialogHeader(header_, title_, close_, onClose_);
  pack_start(header_, Gtk::PACK_SHRINK);

  content_.pack_start(wrapLabel(note_, "challenge-note"), Gtk::PACK_SHRINK);

  goal_.get_style_context()->add_class("challenge-field");
  goal_.set_placeholder_text(CHALLENGE_PLACEHOLDER);
  goal_.get_accessible()->set_name("Challenge goal");
  goal_.set_hexpand(true);
  goal_.signal_changed().connect([this] { showState(); });
  // Enter bypasses the button's sensitivity, so submit() repeats the checks.
  goal_.signal_activate().connect([this] { submit(); });
  generate_.get_style_context()->add_class("toolbar-button");
  generate_.get_style_context()->add_class("challenge-generate");
  generate_.signal_clicked().connect([this] { submit(); });
  form_.pack_start(goal_, Gtk::PACK_EXPAND_WIDGET);
  form_.pack_start(generate_, Gtk::PACK_SHRINK);
  content_.pack_start(form_, Gtk::PACK_SHRINK);

  content_.pack_start(wrapLabel(error_, "challenge-error"), Gtk::PACK_SHRINK);

  card_.get_style_context()->add_class("challenge-card");
  card_.pack_start(wrapLabel(cardTitle_, "challenge-card-title"), Gtk::PACK_SHRINK);
  card_.pack_start(wrapLabel(cardGoal_, "challenge-card-text"), Gtk::PACK_SHRINK);
  card_.pack_start(checkList_, Gtk::PACK_SHRINK);
  verify_.get_style_context()->add_class("challenge-verify");
  verify_.set_halign(Gtk::ALIGN_START);
  verify_.signal_clicked().connect([this] { verify(); });
  card_.pack_start(verify_, Gtk::PACK_SHRINK);
  content_.pack_start(card_, Gtk::PACK_SHRINK);

  resultArea_.pack_start(wrapLabel(resultHeading_, "challenge-verdict"), Gtk::PACK_SHRINK);
  content_.pack_start(resultArea_, Gtk::PACK_SHRINK);

  scroller_.get_style_context()->add_class("challenge-scroller");
  scroller_.add(content_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  // The goal field has the keyboard when the dialog opens.
  signal_map().connect([this] { goal_.grab_focus(); });

  show_all_children();
  for (Gtk::Widget* shownByState :
       {static_cast<Gtk::Widget*>(&error_), static_cast<Gtk::Widget*>(&card_),
        static_cast<Gtk::Widget*>(&resultArea_)}) {
    shownByState->set_no_show_all(true);
    // show_all_children() has just made these visible, so they are hidden by hand. The card and
    // the results come back through showChallenge() and showResult(), the error through
    // showState().
    shownByState->hide();
  }
  showState();
}

ChallengeDialog::~ChallengeDialog() = default;

std::vector<std::string> ChallengeDialog::checkListTexts() const {
  return labelTexts(checkList_);
}

std::vector<std::vector<std::string>> ChallengeDialog::resultBoxTexts() const {
  std::vector<std::vector<std::string>> boxes;
  // Reads the labels themselves rather than `result_`, so it returns what is really on display.
  for (const auto& box : resultBoxes_) boxes.push_back(labelTexts(*box));
  return boxes;
}

void ChallengeDialog::submit() {
  const std::string goal = trimWhiteSpace(goal_.get_text().raw());
  if (goal.empty() || generating_) return;
  // Set before the request goes out, so that an answer delivered during the call itself would
  // still be the one to clear it.
  generating_ = true;
  errorMessage_.reset();
  // The old verdict goes at once, but `challenge_` stays: its card remains usable while the new
  // one is written and if the request fails.
  result_.reset();
  showResult();
  showState();
  // The callback holds a weak pointer to `self_` instead of `this`. Once the dialog is destroyed
  // lock() gives null and a late answer is dropped.
  apiGenerateChallenge(api_, goal, buildCircuitSummary(store_.getCircuit()),
                       [weak = std::weak_ptr<ChallengeDialog*>(self_)](ApiResult result) {
                         if (const auto self = weak.lock()) (*self)->generated(std::move(result));
                       });
}

void ChallengeDialog::generated(ApiResult result) {
  // Cleared before either branch, so a failed request also allows another try once showState() has
  // run.
  generating_ = false;
  if (!result.ok()) {
    errorMessage_ = describeChallengeFailure(*result.error);
  } else {
    // The answer is untrusted: a challenge that cannot be read keeps the one shown.
    const auto field = result.body.is_object() ? result.body.find("challenge") : result.body.end();
    // A body that is no object, or has no "challenge", takes the first branch. That includes
    // answers which could not be parsed, since they arrive as an empty object. The reason ends up
    // in the brackets of the message: "could not be used (the answer holds no challenge)".
    ReadResult<Challenge> read =
        field == result.body.end() ? ReadResult<Challenge>::failure("the answer holds no challenge")
                                   : challengeFromJson(*field);
    // No error has to be reset on success, because submit() cleared it before asking.
    if (read) {
      challenge_ = std::move(read.value);
      showChallenge();
    } else {
      errorMessage_ = unreadableChallengeMessage(read.error);
    }
  }
  showState();
}

void ChallengeDialog::verify() {
  // The button sits in the card, which is hidden without a challenge, but this method is public
  // and can be called at any time.
  if (!challenge_) return;
  // The result is a snapshot: later edits to the circuit do not change it until the next call.
  result_ = verifyChallenge(store_.getCircuit(), *challenge_);
  showResult();
}

void ChallengeDialog::showChallenge() {
  // `checkItems_` owns the labels, so each is removed from the list while it still exists;
  // clearing first would leave nothing valid to remove.
  for (const auto& item : checkItems_) checkList_.remove(*item);
  checkItems_.clear();
  if (!challenge_) {
    card_.hide();
    return;
  }
  setWrappedText(cardTitle_, cleanServiceText(challenge_->title, SHOWN_TEXT_LIMIT));
  setWrappedText(cardGoal_, cleanServiceText(challenge_->goal, SHOWN_TEXT_LIMIT));
  for (const ChallengeCheck& check : challenge_->checks) {
    auto item = std::make_unique<Gtk::Label>();
    // The bullet is put in front after the cut and does not count towards the limit.
    serviceLabel(*item, "challenge-card-text", "\u2022 " + serviceWords(check.description));
    checkList_.pack_start(*item, Gtk::PACK_SHRINK);
    item->show();
    checkItems_.push_back(std::move(item));
  }
  card_.show();
}

void ChallengeDialog::showResult() {
  // Removes the check boxes alone. The heading also lives in this area but is reused from one
  // result to the next.
  for (const auto& box : resultBoxes_) resultArea_.remove(*box);
  resultBoxes_.clear();
  if (!result_) {
    resultArea_.hide();
    return;
  }
  resultHeading_.set_text(result_->passed ? CHALLENGE_PASSED_TEXT : CHALLENGE_NOT_YET_TEXT);
  auto style = resultHeading_.get_style_context();
  // Both classes are removed because the heading is reused: a fail followed by a pass would
  // otherwise leave it with both.
  style->remove_class("passed");
  style->remove_class("failed");
  style->add_class(result_->passed ? "passed" : "failed");
  for (const CheckResult& check : result_->checkResults) {
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->get_style_context()->add_class("check-result");
    box->get_style_context()->add_class(check.passed ? "passed" : "failed");
    const auto line = [&](const std::string& text, const char* cssClass) {
      // Managed, so the label is deleted with its box, which `resultBoxes_` owns.
      auto* label = Gtk::manage(new Gtk::Label());
      serviceLabel(*label, cssClass, text);
      box->pack_start(*label, Gtk::PACK_SHRINK);
    };
    line(checkResultHeading(check), "check-result-heading");
    // An added line, not a replacement: the expectation lines of the same check still follow.
    if (!check.resolvedAllRefs) line(MISSING_COMPONENT_TEXT, "check-result-missing");
    for (const ExpectationResult& expectation : check.expectationResults) {
      line(expectationResultLine(expectation), "check-result-line");
    }
    resultArea_.pack_start(*box, Gtk::PACK_SHRINK);
    // show_all() rather than show(), since the labels inside are new and hidden too.
    box->show_all();
    resultBoxes_.push_back(std::move(box));
  }
  resultArea_.show();
}

// Covers the button and the error and leaves the card and the results alone, which keeps it cheap
// enough to run on each edit of the goal.
void ChallengeDialog::showState() {
  generate_.set_label(generating_ ? GENERATING_TEXT : GENERATE_TEXT);
  generate_.set_sensitive(!generating_ && !trimWhiteSpace(goal_.get_text().raw()).empty());
  error_.set_visible(errorMessage_.has_value());
  error_.set_text(errorMessage_.value_or(""));
}

}  // namespace sparkbench
