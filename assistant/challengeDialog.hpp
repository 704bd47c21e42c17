// "AI Challenge", behind the toolbar's "Challenge" button: the learner describes what to build,
// the assistant service writes a challenge with checkable conditions, and "Verify my circuit"
// judges the live circuit against them with the program's own solver. The service never sees
// the verification. Goal, challenge and result go when the dialog closes.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/client/apiRequest.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "lib/simulation/challenge.hpp"
#include "lib/simulation/challengeText.hpp"
#include "ui/dialogPanel.hpp"

namespace sparkbench {

inline constexpr int CHALLENGE_DIALOG_WIDTH = 480;  // 30 rem
inline constexpr double CHALLENGE_MAX_WINDOW_SHARE = 0.8;
inline constexpr const char* CHALLENGE_TITLE = "AI Challenge";
inline constexpr const char* CHALLENGE_NOTE =
    "Describe what you want to build. The AI writes the challenge; your circuit\u2019s own "
    "simulator \u2014 not the AI \u2014 decides whether you actually solved it.";
inline constexpr const char* CHALLENGE_PLACEHOLDER =
    "e.g. light an LED only while a button is held";
inline constexpr const char* GENERATE_TEXT = "Generate";
inline constexpr const char* GENERATING_TEXT = "Generating\u2026";
inline constexpr const char* VERIFY_TEXT = "Verify my circuit";
inline constexpr const char* CHALLENGE_PASSED_TEXT = "\u2705 Challenge passed!";
inline constexpr const char* CHALLENGE_NOT_YET_TEXT = "\u274c Not quite yet";
inline constexpr const char* CHALLENGE_FAILED_MESSAGE =
    "Could not generate a challenge right now. Please try again.";

// "✓" or "✗", a space and the check's description.
std::string checkResultHeading(const CheckResult& result);
// The expectation's description, ": ", the measure, a space and "✓" or "✗".
std::string expectationResultLine(const ExpectationResult& result);
// What a failed generation shows: the service's or the network's failure, or a challenge that
// could not be read.
std::string describeChallengeFailure(const AiError& error);
std::string unreadableChallengeMessage(const std::string& why);

class ChallengeDialog : public DialogPanel {
 public:
  ChallengeDialog(AssistantApi& api, CircuitStore& store, std::function<void()> close);
  ~ChallengeDialog() override;

  Gtk::Entry& goalField() { return goal_; }
  Gtk::Button& generateButton() { return generate_; }
  Gtk::Button& verifyButton() { return verify_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Label& errorText() { return error_; }
  Gtk::Box& card() { return card_; }
  Gtk::Label& cardTitle() { return cardTitle_; }
  Gtk::Label& cardGoal() { return cardGoal_; }
  // The lines as they read, without the marks that only steer their layout.
  std::vector<std::string> checkListTexts() const;
  Gtk::Box& resultArea() { return resultArea_; }
  Gtk::Label& resultHeading() { return resultHeading_; }
  // Each check result box's lines, in order.
  std::vector<std::vector<std::string>> resultBoxTexts() const;
  const std::optional<Challenge>& challenge() const { return challenge_; }
  const std::optional<ChallengeResult>& result() const { return result_; }

  // Asks for a challenge for the trimmed goal, unless it is blank or one is being generated.
  void submit();
  // Judges the live circuit against the shown challenge.
  void verify();

 private:
  void generated(ApiResult result);
  void showChallenge();
  void showResult();
  void showState();

  AssistantApi& api_;
  CircuitStore& store_;
  std::function<void()> onClose_;
  std::optional<Challenge> challenge_;
  bool generating_ = false;
  std::optional<std::string> errorMessage_;
  std::optional<ChallengeResult> result_;
  // Answers check it before touching the dialog: it goes with the dialog.
  std::shared_ptr<ChallengeDialog*> self_;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_{CHALLENGE_TITLE};
  Gtk::Button close_{"Close"};
  PanelScroller scroller_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, DIALOG_PANEL_GAP};
  Gtk::Label note_{CHALLENGE_NOTE};
  Gtk::Box form_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Entry goal_;
  Gtk::Button generate_{GENERATE_TEXT};
  Gtk::Label error_;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label cardTitle_;
  Gtk::Label cardGoal_;
  Gtk::Box checkList_{Gtk::ORIENTATION_VERTICAL, 2};
  std::vector<std::unique_ptr<Gtk::Label>> checkItems_;
  Gtk::Button verify_{VERIFY_TEXT};
  Gtk::Box resultArea_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label resultHeading_;
  std::vector<std::unique_ptr<Gtk::Box>> resultBoxes_;
};

}  // namespace sparkbench
