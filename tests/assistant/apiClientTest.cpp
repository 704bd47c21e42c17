// The assistant client against a real HTTP server on 127.0.0.1:3000, through the real request
// bridge and its allow-list.
#include <gtest/gtest.h>

#include "assistant/client/assistantEndpoints.hpp"
#include "host/curlRequestBridge.hpp"
#include "host/testHttpServer.hpp"
#include "lib/records/circuitJson.hpp"
#include "tests/support/guiPump.hpp"

namespace sparkbench {
namespace {

using test::TestHttpServer;

// Sends calls through a real AssistantApi and CurlRequestBridge and checks both ends: what the
// server received and the ApiResult handed back. A test scripts the server's answer for a path,
// then makes its call through roundTrip, which builds a client, starts the call and pumps the main
// loop until the callback has run. The server is shared by the whole suite and its totals keep
// growing, so counts are compared with an earlier reading and not with zero.
constexpr const char* LOCAL = "http://127.0.0.1:3000";

class ApiClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new TestHttpServer(3000); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // A fatal failure here makes gtest skip the test body, so a busy port is reported once per test
  // instead of as a string of timeouts.
  void SetUp() override { ASSERT_TRUE(server->listening()) << "port 3000 stayed busy"; }

  // Runs one call and waits for its answer on the main loop.
  ApiResult roundTrip(const std::function<void(AssistantApi&, ApiCallback)>& call,
                      const std::string& base = LOCAL) {
    // A new client per call lets a test choose its own base address while the bridge, and with it
    // the allow-list, stays the fixture's.
    AssistantApi api(bridge, base);
    std::optional<ApiResult> result;
    call(api, [&](ApiResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value()) << "answers come later, never inside the call";
    EXPECT_TRUE(guitest::pumpUntil([&] { return result.has_value(); }));
    // After a timeout the line above has already failed the test; the default result only spares
    // the caller from reading an empty optional.
    return result.value_or(ApiResult{});
  }

  ApiResult post(const std::string& path) {
    return roundTrip([&](AssistantApi& api, ApiCallback done) {
      api.postJson(path, {{"probe", true}}, std::move(done));
    });
  }

  static TestHttpServer* server;
  // The allow-list is built from the public service's address, yet requests to LOCAL pass it.
  // Other spellings of the loopback address do not, as RefusedAddressesNeverReachTheNetwork shows.
  CurlRequestBridge bridge{UrlAllowList("https://assistant.sparkbench.app")};
};

TestHttpServer* ApiClientTest::server = nullptr;

// The status alone decides success; the body only supplies the error code. A failing status takes
// its code from a string "error" field of a JSON object and otherwise gets "request_failed":
// status 500 with {"error":42} keeps that body but ends as {500, "request_failed"}.
TEST_F(ApiClientTest, AnswersBecomeBodiesOrApiErrors) {
  struct Case {
    const char* name;
    TestHttpServer::Answer answer;
    std::optional<ApiError> error;  // none: a success
    // Checked for failures as well: valid JSON of any kind is kept, such as the array of the 400
    // case, and anything else becomes an empty object.
    Json body;
    const char* message;  // describeAiError, for failures
  };
  // In the oversized case the JSON around the text adds 12 bytes to MAX_ANSWER_BYTES letters. The
  // body is valid JSON, so only its size can turn it into an empty object.
  const Case cases[] = {
      {"a reply",
       {200, "application/json", R"({"reply":"Hello"})"},
       std::nullopt,
       {{"reply", "Hello"}},
       nullptr},
      {"a success that is not JSON gives an empty object",
       {200, "text/plain", "OK then"},
       std::nullopt,
       Json::object(),
       nullptr},
      {"rate limited",
       {429, "application/json", R"({"error":"rate_limited"})"},
       ApiError{429, "rate_limited"},
       {{"error", "rate_limited"}},
       RATE_LIMITED_MESSAGE},
      {"unavailable",
       {503, "application/json", R"({"error":"ai_unavailable"})"},
       ApiError{503, "ai_unavailable"},
       {{"error", "ai_unavailable"}},
       AI_UNAVAILABLE_MESSAGE},
      {"another code",
       {422, "application/json", R"({"error":"ai_invalid_response"})"},
       ApiError{422, "ai_invalid_response"},
       {{"error", "ai_invalid_response"}},
       AI_FAILED_MESSAGE},
      {"an HTML error page",
       {502, "text/html", "<html><body>Bad gateway</body></html>"},
       ApiError{502, "request_failed"},
       Json::object(),
       AI_FAILED_MESSAGE},
      {"a numeric error",
       {500, "application/json", R"({"error":42})"},
       ApiError{500, "request_failed"},
       {{"error", 42}},
       AI_FAILED_MESSAGE},
      {"an error body that is not an object",
       {400, "application/json", R"(["rate_limited"])"},
       ApiError{400, "request_failed"},
       Json::array({"rate_limited"}),
       AI_FAILED_MESSAGE},
      {"an oversized body counts as one that is not JSON",
       {200, "application/json", R"({"reply":")" + std::string(MAX_ANSWER_BYTES, 'a') + R"("})"},
       std::nullopt,
       Json::object(),
       nullptr},
      {"a redirect is a failure too",
       {302, "text/plain", ""},
       ApiError{302, "request_failed"},
       Json::object(),
       AI_FAILED_MESSAGE},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own path, /case/1 onwards, so an answer scripted for one case cannot serve
    // another.
    const std::string path = "/case/" + std::to_string(++n);
    server->script(path, c.answer);
    const ApiResult result = post(path);
    EXPECT_EQ(result.body, c.body);
    if (!c.error) {
      EXPECT_TRUE(result.ok());
      continue;
    }
    ASSERT_FALSE(result.ok());
    // The error is a variant. A failing status from the server must arrive as ApiError; get_if
    // gives null if it holds the other kind, RequestFailure.
    const auto* error = std::get_if<ApiError>(&*result.error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, *c.error);
    // message() is the bare code; the sentence meant for the user comes from describeAiError.
    EXPECT_EQ(error->message(), c.error->code);
    EXPECT_EQ(describeAiError(*result.error), c.message);
  }
}

TEST_F(ApiClientTest, RefusedAddressesNeverReachTheNetwork) {
  // Each of these leads to the counting server on 127.0.0.1:3000 once the allow-list is not
  // asked: only the allow-list keeps them off the network.
  const int before = server->connections();
  // Each base departs from LOCAL in one way: a user name, a shortened host, another scheme, or a
  // path with a parent step.
  for (const char* base : {"http://user@127.0.0.1:3000", "http://127.1:3000",
                           "https://127.0.0.1:3000", "http://127.0.0.1:3000/x/.."}) {
    SCOPED_TRACE(base);
    const ApiResult result = roundTrip(
        [](AssistantApi& api, ApiCallback done) { apiAiReviewCode(api, "x", std::move(done)); },
        base);
    ASSERT_FALSE(result.ok());
    // A refusal carries no status, and it still arrives through the callback after the call has
    // returned, because roundTrip expects that of every call.
    EXPECT_TRUE(std::holds_alternative<RequestFailure>(*result.error));
    EXPECT_EQ(describeAiError(*result.error),
              "Could not reach the AI assistant. Check your connection and try again.");
  }
  // Connections are counted rather than requests, so even one that was opened and dropped without
  // sending anything would show.
  EXPECT_EQ(server->connections(), before);
}

TEST_F(ApiClientTest, EachCallSendsExactlyItsFields) {
  struct Case {
    const char* path;
    std::function<void(AssistantApi&, ApiCallback)> call;
    const char* body;
  };
  // Empty input is still sent: the review call with no code must post {"code":""} rather than
  // leave the field out.
  const Case cases[] = {
      {"/api/ai/chat",
       [](AssistantApi& api, ApiCallback done) {
         apiAiChat(api, {{"user", "Why?"}, {"assistant", "Because."}, {"user", "Really?"}}, "S",
                   std::move(done));
       },
       R"({"messages":[{"role":"user","content":"Why?"},{"role":"assistant","content":"Because."},)"
       R"({"role":"user","content":"Really?"}],"circuitSummary":"S"})"},
      {"/api/ai/diagnose",
       [](AssistantApi& api, ApiCallback done) {
         apiAiDiagnose(api, "S", {{"error", "bad"}, {"info", "fine"}}, std::move(done));
       },
       R"({"circuitSummary":"S","findings":[{"severity":"error","message":"bad"},)"
       R"({"severity":"info","message":"fine"}]})"},
      {"/api/ai/review-code",
       [](AssistantApi& api, ApiCallback done) { apiAiReviewCode(api, "", std::move(done)); },
       R"({"code":""})"},
      {"/api/ai/narrate",
       [](AssistantApi& api, ApiCallback done) {
         apiAiNarrate(api, {"A was added."}, "S", std::move(done));
       },
       R"({"events":["A was added."],"circuitSummary":"S"})"},
      {"/api/ai/generate-challenge",
       [](AssistantApi& api, ApiCallback done) {
         // The goal is trimmed at both ends before sending, while the space inside it stays.
         apiGenerateChallenge(api, "  light an LED \n", "S", std::move(done));
       },
       R"({"goal":"light an LED","circuitSummary":"S"})"},
      {"/api/ai/reconstruct-circuit",
       [](AssistantApi& api, ApiCallback done) {
         apiReconstructCircuit(api, "data:image/png;base64,AAAA", std::move(done));
       },
       R"({"imageDataUrl":"data:image/png;base64,AAAA"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server->script(c.path, {200, "application/json", "{}"});
    const std::size_t seen = server->received().size();
    EXPECT_TRUE(roundTrip(c.call).ok());
    const auto received = server->received();
    // Exactly one more request proves that the call neither repeated itself nor sent anything
    // extra, and that back() is the one it made.
    ASSERT_EQ(received.size(), seen + 1);
    const TestHttpServer::Received& request = received.back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, c.path);
    // Compared as text, not as parsed JSON, so the order of the fields, the spacing and any
    // additional field matter.
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    // No credentials of any kind.
    for (const char* name : {"authorization", "cookie", "x-api-key"}) {
      EXPECT_EQ(request.headers.count(name), 0u) << name;
    }
  }
}

// A content type set by the caller must reach the server as given, not be replaced by the
// application/json that the calls above arrive with.
TEST_F(ApiClientTest, AGivenContentTypeIsKept) {
  server->script("/typed", {200, "application/json", "{}"});
  const ApiResult result = roundTrip([](AssistantApi& api, ApiCallback done) {
    ApiRequestOptions options;
    options.headers = {{"content-type", "text/plain"}};
    options.body = "plain";
    api.apiRequest("/typed", std::move(options), std::move(done));
  });
  EXPECT_TRUE(result.ok());
  // The successful result means the server has already taken the request, so the last one received
  // is this one.
  EXPECT_EQ(server->received().back().headers.at("content-type"), "text/plain");
}

}  // namespace
}  // namespace sparkbench
