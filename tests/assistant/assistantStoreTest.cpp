// The assistant store's actions against a real HTTP server on 127.0.0.1:3000: what each request
// carries and how the waiting, answer and error fields move.
#include <gtest/gtest.h>

#include "assistant/client/assistantStore.hpp"
#include "host/curlRequestBridge.hpp"
#include "host/testHttpServer.hpp"
#include "lib/circuit/narrationSession.hpp"
#include "lib/records/circuitJson.hpp"
#include "tests/support/guiPump.hpp"

namespace sparkbench {
namespace {

using test::TestHttpServer;

// Runs the store's actions and follows its state in two stages: right after the call, when the
// waiting flag is up, and again once the main loop has delivered the answer. Chat, diagnosis and
// code review each have their own waiting flag, answer and error. Tests script an answer, act,
// settle, then compare the state and the last request body. The bridge, api and store are new for
// each test, but the server and its record of requests are shared by the suite.
class AssistantStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new TestHttpServer(3000); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server->listening()) << "port 3000 stayed busy"; }

  // Scripting a path again replaces its answer for later requests. The body is labelled as JSON
  // even when it is HTML, so such a case is decided by the content and not by the content type.
  void answer(const char* path, int status, const std::string& body) {
    server->script(path, {status, "application/json", body});
  }
  // Takes the newest request on any path, so it belongs after settle. Comparing parsed JSON
  // ignores field order and spacing.
  Json lastBody() { return Json::parse(server->received().back().body); }
  // Returns false on a timeout, hence the ASSERT_TRUE around its calls. Waiting for a flag to fall
  // works only because the action raises it before returning; otherwise the condition would hold
  // at once.
  bool settle(const std::function<bool(const AssistantState&)>& done) {
    return guitest::pumpUntil([&] { return done(store.getState()); });
  }

  static TestHttpServer* server;
  // The order of these three members matters: each is built from the one before it, and they are
  // destroyed in reverse.
  CurlRequestBridge bridge{UrlAllowList("https://assistant.sparkbench.app")};
  AssistantApi api{bridge, "http://127.0.0.1:3000"};
  AssistantStore store{api};
};

TestHttpServer* AssistantStoreTest::server = nullptr;

TEST_F(AssistantStoreTest, ChatKeepsAFailedQuestionAndSendsItAsHistory) {
  answer("/api/ai/chat", 429, R"({"error":"rate_limited"})");
  store.sendChatMessage("Why is the LED dark?", "S1");
  // At once: the question is shown and the request waits.
  EXPECT_TRUE(store.getState().chatSending);
  EXPECT_EQ(*store.getState().chatMessages,
            (std::vector<ChatMessage>{{"user", "Why is the LED dark?"}}));
  ASSERT_TRUE(settle([](const AssistantState& s) { return !s.chatSending; }));
  EXPECT_EQ(store.getState().chatError,
            "You've sent a lot of requests -- wait a moment and try again.");
  // A failure adds no assistant message, so the question stands alone in the conversation.
  EXPECT_EQ(store.getState().chatMessages->size(), 1u);

  answer("/api/ai/chat", 200, R"({"reply":"Add a resistor."})");
  store.sendChatMessage("And now?", "S2");
  EXPECT_EQ(store.getState().chatError, std::nullopt);  // cleared when the next one starts
  ASSERT_TRUE(settle([](const AssistantState& s) { return !s.chatSending; }));
  // The failed question goes along as history with no assistant turn after it, and only the newest
  // summary is sent: S2, not S1.
  EXPECT_EQ(lastBody(),
            Json::parse(R"({"messages":[{"role":"user","content":"Why is the LED dark?"},
      {"role":"user","content":"And now?"}],"circuitSummary":"S2"})"));
  EXPECT_EQ(*store.getState().chatMessages,
            (std::vector<ChatMessage>{{"user", "Why is the LED dark?"},
                                      {"user", "And now?"},
                                      {"assistant", "Add a resistor."}}));

  // "Clear" empties conversation and error.
  answer("/api/ai/chat", 503, R"({"error":"ai_unavailable"})");
  store.sendChatMessage("Fourth", "S");
  // Waits for the error itself, so that clearChat below really has one to remove.
  ASSERT_TRUE(settle([](const AssistantState& s) { return s.chatError.has_value(); }));
  store.clearChat();
  EXPECT_TRUE(store.getState().chatMessages->empty());
  EXPECT_EQ(store.getState().chatError, std::nullopt);
}

TEST_F(AssistantStoreTest, AReplyToAClearedConversationOnlyEndsTheWaiting) {
  answer("/api/ai/chat", 200, R"({"reply":"Too late."})");
  store.sendChatMessage("First", "S");
  // The main loop has not run since the send, so the answer cannot have been delivered yet and the
  // conversation is cleared with its request still under way.
  store.clearChat();
  EXPECT_TRUE(store.getState().chatSending);  // still waiting: Send stays disabled
  ASSERT_TRUE(settle([](const AssistantState& s) { return !s.chatSending; }));
  EXPECT_TRUE(store.getState().chatMessages->empty());

  // The same with a failing answer: its error belongs to the cleared conversation and must not
  // appear in the new one.
  answer("/api/ai/chat", 503, R"({"error":"ai_unavailable"})");
  store.sendChatMessage("Second", "S");
  store.clearChat();
  ASSERT_TRUE(settle([](const AssistantState& s) { return !s.chatSending; }));
  EXPECT_TRUE(store.getState().chatMessages->empty());
  EXPECT_EQ(store.getState().chatError, std::nullopt);
}

TEST_F(AssistantStoreTest, ExplanationAndReviewReplaceTheirLastAnswer) {
  answer("/api/ai/diagnose", 200, R"({"explanation":"All fine."})");
  store.runAiDiagnosis("S", {});
  EXPECT_TRUE(store.getState().diagnosisLoading);
  ASSERT_TRUE(settle([](const AssistantState& s) { return !s.diagnosisLoading; }));
  // No findings are sent as an empty list, not as a missing field.
  EXPECT_EQ(lastBody(), Json::parse(R"({"circuitSummary":"S","findings":[]})"));
  EXPECT_EQ(store.getState().diagnosisExplanation, "All fine.");

  answer("/api/ai/diagnose", 502, "<html>down</html>");
  // Only the severity and message of each finding are sent; the leading identifier and the closing
  // list stay behind, as the check of "findings" below shows.
  store.runAiDiagnosis("S", {{"led-no-resistor-L", "warning", "LED has no resistor", {"L"}},
                             {"unwired-R", "info", "unwired", {"R"}}});
  // A new request takes the old answer away at once.
  EXPECT_EQ(store.getState().diagnosisExplanation, std::nullopt);
  ASSERT_TRUE(settle([](const AssistantState& s) { return !s.diagnosisLoading; }));
  EXPECT_EQ(lastBody().at("findings"), Json::parse(R"([{"severity":"warning",
      "message":"LED has no resistor"},{"severity":"info","message":"unwired"}])"));
  // An HTML error page holds no error code, so the general sentence is shown.
  EXPECT_EQ(store.getState().diagnosisError, "Something went wrong talking to the AI assistant.");

  answer("/api/ai/review-code", 200, R"({"review":"Looks good."})");
  store.runCodeReview("");
  EXPECT_TRUE(store.getState().codeReviewLoading);
  ASSERT_TRUE(settle([](const AssistantState& s) { return !s.codeReviewLoading; }));
  EXPECT_EQ(lastBody(), Json::parse(R"({"code":""})"));
  EXPECT_EQ(store.getState().codeReview, "Looks good.");
  EXPECT_EQ(store.getState().codeReviewError, std::nullopt);
}

// A successful answer that holds no usable text is said to be unreadable in the feature's error
// place, never shown as an empty answer.
TEST_F(AssistantStoreTest, UnusableAnswersAreNamed) {
  struct Case {
    const char* name;
    std::string body;  // with FIELD standing for the feature's field
  };
  // The cap applies to the whole body, so the JSON around MAX_ANSWER_BYTES letters is what takes
  // it over.
  const std::string oversized =
      R"({"FIELD":")" + std::string(MAX_ANSWER_BYTES, 'a') + R"("})";  // over the cap
  // The cases fail at different depths: unreadable as JSON, the wrong shape, the wrong type of
  // field, or a string with nothing to show. The control characters parse to a string that is not
  // empty and must still count as no text.
  const Case cases[] = {
      {"not JSON", "<html>OK</html>"},
      {"empty body", ""},
      {"not an object", R"(["FIELD"])"},
      {"field missing", R"({"other":"text"})"},
      {"a number", R"({"FIELD":42})"},
      {"a list", R"({"FIELD":["a","b"]})"},
      {"null", R"({"FIELD":null})"},
      {"blank", R"({"FIELD":"  
	 "})"},
      {"control characters only", R"({"FIELD":"\u0001\u202e"})"},
      {"over the size cap", oversized},
  };
  const auto withField = [](std::string body, const std::string& field) {
    // Replaces until no FIELD is left, which ends only because the names put in do not contain
    // FIELD themselves. The body is a copy, so the table can serve all three features.
    for (std::size_t at; (at = body.find("FIELD")) != std::string::npos;) {
      body.replace(at, 5, field);
    }
    return body;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer("/api/ai/chat", 200, withField(c.body, "reply"));
    // One store runs through all the cases; without this the questions of earlier cases would
    // still be in the list compared below.
    store.clearChat();
    store.sendChatMessage("Q", "S");
    ASSERT_TRUE(settle([](const AssistantState& s) { return !s.chatSending; }));
    EXPECT_EQ(store.getState().chatError, AI_UNREADABLE_MESSAGE);
    // The question stays, as after a failed request, and no assistant turn is added.
    EXPECT_EQ(*store.getState().chatMessages, (std::vector<ChatMessage>{{"user", "Q"}}));

    answer("/api/ai/diagnose", 200, withField(c.body, "explanation"));
    store.runAiDiagnosis("S", {});
    ASSERT_TRUE(settle([](const AssistantState& s) { return !s.diagnosisLoading; }));
    EXPECT_EQ(store.getState().diagnosisError, AI_UNREADABLE_MESSAGE);
    EXPECT_EQ(store.getState().diagnosisExplanation, std::nullopt);

    answer("/api/ai/review-code", 200, withField(c.body, "review"));
    store.runCodeReview("");
    ASSERT_TRUE(settle([](const AssistantState& s) { return !s.codeReviewLoading; }));
    EXPECT_EQ(store.getState().codeReviewError, AI_UNREADABLE_MESSAGE);
    EXPECT_EQ(store.getState().codeReview, std::nullopt);
  }
  // Two separately defined messages must read the same. The std::string makes this compare their
  // text instead of two pointers.
  EXPECT_EQ(std::string(AI_UNREADABLE_MESSAGE), NARRATION_UNREADABLE_MESSAGE);

  // Just under the cap is read and kept whole.
  const std::string large(MAX_ANSWER_BYTES - 64, 'b');
  // The wrapper adds 13 bytes to MAX_ANSWER_BYTES - 64 letters, which leaves the body 51 bytes
  // under the cap.
  answer("/api/ai/review-code", 200, R"({"review":")" + large + R"("})");
  store.runCodeReview("");
  ASSERT_TRUE(settle([](const AssistantState& s) { return !s.codeReviewLoading; }));
  EXPECT_EQ(store.getState().codeReview, large);
}

TEST_F(AssistantStoreTest, AnAnswerAfterTheStoreIsGoneIsDropped) {
  answer("/api/ai/review-code", 200, R"({"review":"late"})");
  const std::size_t seen = server->received().size();
  // A second store on the fixture's api, so the client and bridge live on when this store is
  // destroyed.
  auto gone = std::make_unique<AssistantStore>(api);
  gone->runCodeReview("void loop() {}");
  // Destroyed before the main loop runs again, while the answer is still to come.
  gone.reset();
  // With no state left to watch, the server's count shows that the request went out in spite of
  // the store's end.
  ASSERT_TRUE(guitest::pumpUntil([&] { return server->received().size() > seen; }));
  // Nothing is compared afterwards; the test is that delivering the answer does no harm once the
  // store is gone.
  guitest::pumpFor(200);  // the answer is delivered into nothing
}

}  // namespace
}  // namespace sparkbench
