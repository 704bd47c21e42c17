// The assistant in the main window, driven with the real pointer and keyboard (xdotool) against
// the project's development service: the chat dialog, the code review of a board, and what every
// feature shows when no service can be reached.
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "assistant/assistantChatDialog.hpp"
#include "assistant/codeReviewSection.hpp"
#include "assistant/diagnosisFooter.hpp"
#include "assistantWindowFixture.hpp"
#include "lib/simulation/circuitSummary.hpp"
#include "ui/diagnosticsDialog.hpp"

namespace sparkbench {
namespace {

using testing::contains;
using testing::findFirst;
using testing::pumpFor;
using testing::pumpUntil;
using testing::SAMPLE;

// Drives three features through one window and checks each twice: on the widgets, and in the
// request bodies the development service recorded. Most steps set a delay or a failure on the
// service first, then click or type, check the waiting state at once, and pump the main loop until
// the answer changes a widget. The delay must outlast the checks made while waiting. Conversation,
// explanation and review outlive their widgets, so widgets are looked up again after a dialog
// closes or another board is selected, and the kept content is compared.
class AssistantWindowTest : public testing::AssistantWindowFixture {
 protected:
  // The reference is good for one opening. Tests that close the chat take a new one from here
  // instead of using the old one again.
  AssistantChatDialog& openChat() {
    return openDialog<AssistantChatDialog>(ToolbarDialog::Assistant, "AI Assistant");
  }

  void closeChat(AssistantChatDialog& dialog) {
    closeDialog<AssistantChatDialog>(dialog.closeButton());
  }

  // Copies the texts in bubble order, so a whole conversation can be compared in one expectation,
  // which also catches an extra bubble.
  std::vector<std::string> bubbleTexts(AssistantChatDialog& dialog) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < dialog.bubbleCount(); ++i) {
      texts.push_back(dialog.bubble(i).get_text());
    }
    return texts;
  }
};

TEST_F(AssistantWindowTest, AQuestionComesBackAsAReplyAndAFailedOneStays) {
  open();  // the canvas loads the projects when it is first shown: parts go in afterwards
  // The two parts are what the reply counts further down as "2 component(s)".
  fixture.store.addComponent("battery", 200, 200);
  fixture.store.addComponent("resistor", 320, 200);
  AssistantChatDialog* dialog = &openChat();
  EXPECT_EQ(dialog->get_allocated_width(), ASSISTANT_PANEL_WIDTH);
  EXPECT_EQ(dialog->get_allocated_height(), ASSISTANT_PANEL_HEIGHT);
  EXPECT_TRUE(testing::shownWithin(*dialog, dialog->emptyText()));
  EXPECT_FALSE(dialog->sendButton().is_sensitive());
  // The toolbar is disabled while the chat is open and has to come back once it closes, which is
  // checked after closeChat.
  EXPECT_FALSE(window->workbench().toolbar().is_sensitive());

  // A slow answer: Send stays disabled and "Thinking…" shows while it is awaited.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 1500}}));
  // The spaces around the question are deliberate: the bubble and the quoted question in the reply
  // must both come out trimmed.
  type(dialog->questionField(), "  Why is nothing lit?  ");
  EXPECT_TRUE(dialog->sendButton().is_sensitive());
  pressReturn();
  // The field is emptied at the moment of sending, not when the answer comes, so the next question
  // can be typed meanwhile.
  EXPECT_EQ(dialog->questionField().get_text(), "");
  EXPECT_EQ(bubbleTexts(*dialog), std::vector<std::string>{"Why is nothing lit?"});
  EXPECT_TRUE(testing::shownWithin(*dialog, dialog->thinkingText()));
  EXPECT_FALSE(testing::shownWithin(*dialog, dialog->emptyText()));
  // With text in the field, a disabled Send button can only be due to the pending request, not to
  // an empty question.
  type(dialog->questionField(), "More?");
  EXPECT_FALSE(dialog->sendButton().is_sensitive());
  pressReturn();  // refused while the first one waits
  EXPECT_EQ(dialog->bubbleCount(), 1u);

  // The second bubble is the reply. Bubble 0 stays the question, so the order of the two is
  // checked as well as their texts.
  ASSERT_TRUE(pumpUntil([&] { return dialog->bubbleCount() == 2; }));
  const std::string reply = dialog->bubble(1).get_text();
  EXPECT_TRUE(contains(reply, SAMPLE)) << reply;
  EXPECT_TRUE(contains(reply, "You asked: \"Why is nothing lit?\"")) << reply;
  EXPECT_TRUE(contains(reply, "2 component(s)")) << reply;
  EXPECT_TRUE(dialog->bubble(0).get_style_context()->has_class("from-user"));
  EXPECT_TRUE(dialog->bubble(1).get_style_context()->has_class("from-assistant"));
  EXPECT_FALSE(testing::shownWithin(*dialog, dialog->thinkingText()));
  EXPECT_TRUE(dialog->sendButton().is_sensitive());  // "More?" is still in the field
  const Json sent = service->requests().at("/api/ai/chat");
  // One recorded body shows that the refused Return did not reach the service either, not just
  // that no bubble appeared.
  ASSERT_EQ(sent.size(), 1u);
  // The circuit has not changed since the question was sent, so a summary built now must equal the
  // one in the request.
  EXPECT_EQ(sent[0].at("circuitSummary"), buildCircuitSummary(fixture.store.getCircuit()));

  // A failure keeps the question on screen under the error.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 0}}));
  // With "times" at 1 the failure is used up by the next chat request.
  ASSERT_TRUE(service->control(
      "/dev/failures",
      {{"path", "/api/ai/chat"}, {"status", 429}, {"error", "rate_limited"}, {"times", 1}}));
  click(dialog->sendButton());
  ASSERT_TRUE(pumpUntil([&] { return dialog->errorText().get_visible(); }));
  EXPECT_EQ(dialog->errorText().get_text(),
            "You've sent a lot of requests -- wait a moment and try again.");
  // Question, reply and the failed question: 2 + 1 = 3. The error is a separate text and adds no
  // bubble.
  EXPECT_EQ(dialog->bubbleCount(), 3u);
  EXPECT_EQ(dialog->bubble(2).get_text(), "More?");

  // Closing and opening again shows the same conversation; "Clear" empties it.
  closeChat(*dialog);
  EXPECT_TRUE(window->workbench().toolbar().is_sensitive());
  dialog = &openChat();
  EXPECT_EQ(dialog->bubbleCount(), 3u);
  // The failed question lives on as a bubble and is not put back into the field.
  EXPECT_EQ(dialog->questionField().get_text(), "");
  EXPECT_TRUE(dialog->errorText().get_visible());
  click(dialog->clearButton());
  EXPECT_EQ(dialog->bubbleCount(), 0u);
  EXPECT_FALSE(dialog->errorText().get_visible());
  EXPECT_TRUE(testing::shownWithin(*dialog, dialog->emptyText()));
}

// A timer of the main loop that must keep firing: the longest wait between two of its firings
// tells whether anything held the loop.
class LoopWatch {
 public:
  LoopWatch() {
    last_ = std::chrono::steady_clock::now();
    timer_ = Glib::signal_timeout().connect(
        [this] {
          const auto now = std::chrono::steady_clock::now();
          longest_ = std::max(longest_, now - last_);
          last_ = now;
          return true;
        },
        10);
  }
  ~LoopWatch() { timer_.disconnect(); }
  void restart() {
    last_ = std::chrono::steady_clock::now();
    longest_ = {};
  }
  double longestGapMs() const {
    return std::chrono::duration<double, std::milli>(longest_).count();
  }

 private:
  sigc::connection timer_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::duration longest_{};
};

TEST_F(AssistantWindowTest, AWordOfThousandsOfCharactersNeverHoldsTheWindow) {
  open();
  AssistantChatDialog& dialog = openChat();
  std::string word;
  for (int i = 0; i < 4000; ++i) word += "0123456789abcdef"[i % 16];
  ASSERT_TRUE(service->control("/dev/answers",
                               {{"path", "/api/ai/chat"}, {"answer", {{"reply", "See " + word}}}}));

  // Before this was fixed a bubble of such a word held the loop for seconds while it was laid
  // out, and again at every later message; a second is far above any frame the loop may take.
  LoopWatch watch;
  dialog.questionField().set_text(word);  // the question field takes it as pasted
  pressReturn();
  ASSERT_TRUE(pumpUntil([&] { return dialog.bubbleCount() == 2; }));
  pumpFor(300);
  EXPECT_LT(watch.longestGapMs(), 1000);
  const std::string texts[] = {word, "See " + word};
  for (std::size_t i : {0u, 1u}) {
    // Only break opportunities were added, and the bubble wraps inside the panel.
    std::string shown = dialog.bubble(i).get_text();
    for (std::size_t at; (at = shown.find("\u200B")) != std::string::npos;) shown.erase(at, 3);
    EXPECT_EQ(shown, texts[i]);
    EXPECT_EQ(dialog.bubble(i).get_line_wrap_mode(), Pango::WRAP_WORD);
    EXPECT_LE(dialog.bubble(i).get_allocated_width(), ASSISTANT_PANEL_WIDTH);
    EXPECT_GT(dialog.bubble(i).get_allocated_height(), 200);
  }
  EXPECT_EQ(window->assistant().getState().chatMessages->at(1).content, "See " + word);

  // The long bubbles stay as they are while the conversation goes on.
  Gtk::Label* first = &dialog.bubble(0);
  watch.restart();
  type(dialog.questionField(), "And now?");
  pressReturn();
  ASSERT_TRUE(pumpUntil([&] { return dialog.bubbleCount() == 4; }));
  pumpFor(300);
  EXPECT_LT(watch.longestGapMs(), 1000);
  EXPECT_EQ(&dialog.bubble(0), first);
}

TEST_F(AssistantWindowTest, BlankQuestionsAreNotSentAndLateRepliesAreKept) {
  open();
  AssistantChatDialog* dialog = &openChat();
  type(dialog->questionField(), "   ");
  EXPECT_FALSE(dialog->sendButton().is_sensitive());
  pressReturn();
  EXPECT_EQ(dialog->bubbleCount(), 0u);
  // The path has no entry until a request for it arrives, so its absence shows that the blank
  // question was never sent.
  EXPECT_FALSE(service->requests().contains("/api/ai/chat"));

  // The reply arrives after the dialog closed: the store keeps it for the next opening.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 600}}));
  // Replaces the blanks typed before. The field was focused by that typing, so Return goes to it.
  dialog->questionField().set_text("Anyone there?");
  pressReturn();
  // Makes sure the request is still pending when the dialog closes. Had it been answered already,
  // the late reply would not be tested at all.
  EXPECT_TRUE(window->assistant().getState().chatSending);
  closeChat(*dialog);
  // With the dialog closed there is no widget to watch, so the wait polls the state held by the
  // window's assistant.
  ASSERT_TRUE(pumpUntil([&] { return !window->assistant().getState().chatSending; }));
  dialog = &openChat();
  ASSERT_EQ(dialog->bubbleCount(), 2u);
  EXPECT_TRUE(contains(dialog->bubble(1).get_text(), "The circuit summary lists 0 component(s)"));
  const Json sent = service->requests().at("/api/ai/chat");
  EXPECT_EQ(sent.back().at("circuitSummary"),
            "The circuit canvas is empty -- no components placed yet.");
}

TEST_F(AssistantWindowTest, ExplainWithAiExplainsTheFindingsShown) {
  open();
  fixture.store.addComponent("battery", 200, 200);
  const auto openDiagnostics = [&]() -> DiagnosticsDialog& {
    click(*window->workbench().toolbar().dialogButton(ToolbarDialog::Diagnostics));
    EXPECT_TRUE(pumpUntil([&] {
      auto* dialog = findFirst<DiagnosticsDialog>(window->workbench());
      return dialog && dialog->get_mapped();
    }));
    return *findFirst<DiagnosticsDialog>(window->workbench());
  };
  DiagnosticsDialog* dialog = &openDiagnostics();
  auto* footer = findFirst<DiagnosisFooter>(*dialog);
  ASSERT_NE(footer, nullptr);
  EXPECT_TRUE(testing::shownWithin(*dialog, footer->explainButton()));
  EXPECT_EQ(footer->explainButton().get_label(), "Explain with AI");
  EXPECT_FALSE(footer->explanationBox().get_visible());

  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 800}}));
  click(footer->explainButton());
  EXPECT_EQ(footer->explainButton().get_label(), "Asking the AI assistant\u2026");
  EXPECT_FALSE(footer->explainButton().is_sensitive());
  ASSERT_TRUE(pumpUntil([&] { return footer->explanationBox().get_visible(); }));
  EXPECT_TRUE(footer->explainButton().is_sensitive());
  const std::string explanation = footer->explanationText().get_text();
  EXPECT_TRUE(contains(explanation, SAMPLE)) << explanation;
  EXPECT_TRUE(contains(explanation, "- info: Battery isn't wired to anything yet.")) << explanation;
  const Json sent = service->requests().at("/api/ai/diagnose");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at("findings"), Json::parse(R"([{"severity":"info",
      "message":"Battery isn't wired to anything yet."}])"));
  EXPECT_EQ(sent[0].at("circuitSummary"), buildCircuitSummary(fixture.store.getCircuit()));

  // The explanation outlives the dialog and a change of the circuit.
  click(dialog->closeButton());
  ASSERT_TRUE(
      pumpUntil([&] { return findFirst<DiagnosticsDialog>(window->workbench()) == nullptr; }));
  fixture.store.addComponent("resistor", 400, 200);
  dialog = &openDiagnostics();
  footer = findFirst<DiagnosisFooter>(*dialog);
  ASSERT_NE(footer, nullptr);
  EXPECT_TRUE(footer->explanationBox().get_visible());
  EXPECT_EQ(footer->explanationText().get_text(), explanation);

  // A failure takes the explanation away and says what happened.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 0}}));
  ASSERT_TRUE(service->control(
      "/dev/failures",
      {{"path", "/api/ai/diagnose"}, {"status", 503}, {"error", "ai_unavailable"}}));
  click(footer->explainButton());
  ASSERT_TRUE(pumpUntil([&] { return footer->errorText().get_visible(); }));
  EXPECT_EQ(footer->errorText().get_text(),
            "The AI assistant is temporarily unavailable. Please try again shortly.");
  EXPECT_FALSE(footer->explanationBox().get_visible());
  EXPECT_EQ(service->requests().at("/api/ai/diagnose").back().at("findings").size(),
            dialog->findings().size());
}

TEST_F(AssistantWindowTest, ReviewWithAiShowsTheReviewOrItsError) {
  open();
  const std::string board = fixture.store.addComponent("esp32", 400, 300);
  fixture.store.selectComponent(board);
  pumpFor(50);
  auto* section = findFirst<CodeReviewSection>(window->workbench().inspector());
  ASSERT_NE(section, nullptr);
  EXPECT_FALSE(section->reviewBox().get_visible());
  EXPECT_FALSE(section->errorText().get_visible());

  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 800}}));
  click(section->reviewButton());
  EXPECT_EQ(section->reviewButton().get_label(), "Reviewing\u2026");
  EXPECT_FALSE(section->reviewButton().is_sensitive());
  ASSERT_TRUE(pumpUntil([&] { return section->reviewBox().get_visible(); }));
  EXPECT_EQ(section->reviewButton().get_label(), "Review with AI");
  EXPECT_TRUE(section->reviewButton().is_sensitive());
  EXPECT_TRUE(contains(section->reviewText().get_text(), SAMPLE));
  EXPECT_TRUE(contains(section->reviewText().get_text(), "setup() is there."));
  // A short review takes the height of its text, and the inspector keeps its width.
  pumpFor(50);
  // The lower bound catches a box collapsed to nothing, the upper one a box stretched to its limit
  // although the text is short.
  EXPECT_GT(section->reviewBox().get_allocated_height(), 20);
  EXPECT_LT(section->reviewBox().get_allocated_height(), REVIEW_MAX_HEIGHT);
  EXPECT_EQ(window->workbench().inspector().get_allocated_width(), INSPECTOR_WIDTH);
  const Json sent = service->requests().at("/api/ai/review-code");
  ASSERT_EQ(sent.size(), 1u);
  // The board is the sole component, so front() is the one reviewed. The fallback "?" would show
  // up as a mismatch if the board had no code property.
  EXPECT_EQ(sent[0].at("code"),
            stringProperty(*fixture.store.getState().components->front(), "code", "?"));

  // One review for the whole workbench: a board without a sketch shows it too, until asked.
  const std::string other = fixture.store.addComponent("esp32", 800, 300);
  // An empty sketch is a valid thing to review: the request below must go out with "code" as an
  // empty string instead of being held back.
  fixture.store.setProperty(other, "code", Json(""));
  fixture.store.selectComponent(other);
  pumpFor(50);
  // Looked up again for the newly selected board instead of relying on the section found for the
  // first one.
  section = findFirst<CodeReviewSection>(window->workbench().inspector());
  ASSERT_NE(section, nullptr);
  EXPECT_TRUE(section->reviewBox().get_visible());
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 0}}));
  // The path "*" stands for any path, and the body is not the JSON error object used elsewhere.
  // With no error code to read, the general message is expected.
  ASSERT_TRUE(
      service->control("/dev/failures", {{"path", "*"}, {"status", 502}, {"body", "html"}}));
  click(section->reviewButton());
  ASSERT_TRUE(pumpUntil([&] { return section->errorText().get_visible(); }));
  EXPECT_EQ(section->errorText().get_text(), "Something went wrong talking to the AI assistant.");
  // A failed review takes the earlier one off the screen, so the error never stands beside an old
  // result.
  EXPECT_FALSE(section->reviewBox().get_visible());
  EXPECT_EQ(service->requests().at("/api/ai/review-code").back().at("code"), "");
}

TEST_F(AssistantWindowTest, WithoutAServiceEveryFeatureSaysItCannotBeReached) {
  // An address the allow-list refuses: the request fails before any network activity.
  open("http://127.0.0.1:3001");
  const std::string board = fixture.store.addComponent("esp32", 400, 300);
  fixture.store.selectComponent(board);
  auto* section = findFirst<CodeReviewSection>(window->workbench().inspector());
  ASSERT_NE(section, nullptr);
  click(section->reviewButton());
  ASSERT_TRUE(pumpUntil([&] { return section->errorText().get_visible(); }));
  EXPECT_EQ(section->errorText().get_text(), AI_UNREACHABLE_MESSAGE);

  click(*window->workbench().toolbar().dialogButton(ToolbarDialog::Diagnostics));
  // Waits for the footer, which sits inside the dialog. Once it is found, the dialog lookup that
  // follows has something to return.
  ASSERT_TRUE(
      pumpUntil([&] { return findFirst<DiagnosisFooter>(window->workbench()) != nullptr; }));
  auto* diagnostics = findFirst<DiagnosticsDialog>(window->workbench());
  auto* footer = findFirst<DiagnosisFooter>(*diagnostics);
  click(footer->explainButton());
  ASSERT_TRUE(pumpUntil([&] { return footer->errorText().get_visible(); }));
  EXPECT_EQ(footer->errorText().get_text(), AI_UNREACHABLE_MESSAGE);
  click(diagnostics->closeButton());
  // The dialog has to be gone before the next step clicks the toolbar to open the chat.
  ASSERT_TRUE(
      pumpUntil([&] { return findFirst<DiagnosticsDialog>(window->workbench()) == nullptr; }));

  AssistantChatDialog& dialog = openChat();
  type(dialog.questionField(), "Hello?");
  pressReturn();
  ASSERT_TRUE(pumpUntil([&] { return dialog.errorText().get_visible(); }));
  EXPECT_EQ(dialog.errorText().get_text(),
            "Could not reach the AI assistant. Check your connection and try again.");
  // The question stays as a bubble although it never reached a service, just as it does after an
  // error answer.
  EXPECT_EQ(bubbleTexts(dialog), std::vector<std::string>{"Hello?"});
  EXPECT_TRUE(dialog.sendButton().get_sensitive() == false);  // the field is empty again
}

}  // namespace
}  // namespace sparkbench
