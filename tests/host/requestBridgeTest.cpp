// The request bridge against a real HTTP server on 127.0.0.1:3000, and its allow-list.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <thread>

#include "guiSupport.hpp"
#include "host/curlRequestBridge.hpp"
#include "testHttpServer.hpp"

namespace sparkbench {
namespace {

using test::pumpFor;
using test::pumpUntil;
using test::TestHttpServer;

constexpr const char* BASE = "https://assistant.sparkbench.app";

std::string header(const HttpResponse& r, const std::string& name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return "<none>";
}

class RequestBridgeTest : public testing::Test {
 protected:
  // One server for the whole suite: port 3000 is shared with any other run on the machine.
  static void SetUpTestSuite() {
    devServer = new TestHttpServer(3000);
    otherPort = new TestHttpServer(3001);
  }
  static void TearDownTestSuite() {
    delete devServer;
    delete otherPort;
  }
  void SetUp() override {
    ASSERT_TRUE(devServer->listening()) << "port 3000 stayed busy";
    ASSERT_TRUE(otherPort->listening()) << "port 3001 stayed busy";
  }

  // Sends through the bridge and waits for the answer on the main loop.
  HttpOutcome roundTrip(CurlRequestBridge& bridge, HttpRequest request) {
    std::optional<HttpOutcome> outcome;
    std::thread::id deliveredOn;
    bridge.send(std::move(request), [&](HttpOutcome o) {
      deliveredOn = std::this_thread::get_id();
      outcome = std::move(o);
    });
    EXPECT_FALSE(outcome.has_value()) << "answers are delivered later, never inside send";
    EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    return outcome.value_or(HttpOutcome{});
  }

  static TestHttpServer* devServer;
  static TestHttpServer* otherPort;
};

TestHttpServer* RequestBridgeTest::devServer = nullptr;
TestHttpServer* RequestBridgeTest::otherPort = nullptr;

TEST_F(RequestBridgeTest, RefusedAddressesFailWithoutTouchingTheNetwork) {
  // 127.0.0.1:3000 and :3001 are listening, so an attempted connection would be counted.
  const char* refused[] = {
      "http://assistant.sparkbench.app/api/ai/chat",                // the service over plain HTTP
      "https://assistant.sparkbench.app.evil.example/api/ai/chat",  // look-alike host
      "https://evil.example/https://assistant.sparkbench.app/",
      "https://assistant.sparkbench.app@evil.example/",  // user-info
      "https://user:pass@assistant.sparkbench.app/api",
      "https://assistant.sparkbench.app:8443/api",  // another port
      "https://assistant.sparkbench.app:/api",
      "https://assistant.sparkbench.app./api",  // trailing dot
      "https://xassistant.sparkbench.app/api",
      "https://sparkbench.app/api",
      "https://assistant%2esparkbench.app/api",            // encoded host
      "https://assistant.sparkbench.app\\@evil.example/",  // backslash
      "https://assistant.sparkbench.app/a b",              // white space
      "https://assistant.sparkbench.app/\xC3\xA9",         // non-ASCII
      "https://[::1]:3000/",
      "ftp://assistant.sparkbench.app/file",  // other schemes
      "file:///etc/passwd",
      "ws://127.0.0.1:3000/",
      "javascript:alert(1)",
      "//assistant.sparkbench.app/api",  // not absolute
      "/api/ai/chat",
      "",
      "http://127.0.0.1:3001/hello",  // loopback, other ports
      "http://localhost:3001/hello",
      "http://127.0.0.1/hello",
      "http://127.0.0.1:30000/hello",
      "http://127.0.0.1:03000/hello",
      "https://127.0.0.1:3000/hello",  // loopback over HTTPS
      "https://localhost:3000/hello",
      "http://127.1:3000/hello",  // other spellings of loopback
      "http://2130706433:3000/hello",
      "http://0x7f.0.0.1:3000/hello",
      "http://[::1]:3000/hello",
      "http://localhost.:3000/hello",
      "http://localhost.evil.example:3000/hello",
      "http://evil.example:3000/hello",
      "http://127.0.0.1:3000@127.0.0.1:3001/hello",  // user-info aimed at 3001
      "http://127.0.0.1:3001#@127.0.0.1:3000/hello",
      "http://127.0.0.1:3000/../hello",  // dot segments
      "http://127.0.0.1:3000/%2e%2e/hello",
      "http://127.0.0.1:3000/hello\r\nX: y",
  };
  CurlRequestBridge bridge{UrlAllowList(BASE)};
  const int before = devServer->connections() + otherPort->connections();
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    const HttpOutcome outcome = roundTrip(bridge, HttpRequest{"GET", url, {}, std::nullopt});
    EXPECT_FALSE(outcome.response.has_value());
    EXPECT_NE(outcome.error.find("refused"), std::string::npos) << outcome.error;
  }
  EXPECT_EQ(bridge.transfersStarted(), 0u);
  pumpFor(100);
  EXPECT_EQ(devServer->connections() + otherPort->connections(), before);
}

TEST_F(RequestBridgeTest, AllowListAdmitsTheServiceAndTheDevelopmentServer) {
  struct Case {
    const char* url;
    const char* sent;
  };
  const Case allowed[] = {
      {"https://assistant.sparkbench.app/api/ai/chat",
       "https://assistant.sparkbench.app/api/ai/chat"},
      {"https://assistant.sparkbench.app/", "https://assistant.sparkbench.app/"},
      {"https://assistant.sparkbench.app", "https://assistant.sparkbench.app/"},
      {"https://assistant.sparkbench.app:443/api", "https://assistant.sparkbench.app:443/api"},
      {"HTTPS://Assistant.Sparkbench.APP/api?x=1#top", "https://assistant.sparkbench.app/api?x=1"},
      {"http://localhost:3000/api/ai/narrate", "http://localhost:3000/api/ai/narrate"},
      {"http://127.0.0.1:3000/", "http://127.0.0.1:3000/"},
      {"http://127.0.0.1:3000?q=1", "http://127.0.0.1:3000/?q=1"},
  };
  const UrlAllowList list(BASE);
  for (const Case& c : allowed) {
    SCOPED_TRACE(c.url);
    const UrlCheck check = list.check(c.url);
    EXPECT_TRUE(check.allowed) << check.reason;
    EXPECT_EQ(check.url, c.sent);
  }
}

TEST_F(RequestBridgeTest, BaseAddressWithAPathAndUnusableBases) {
  const UrlAllowList withPath("https://example.org/assistant/");
  EXPECT_TRUE(withPath.check("https://example.org/assistant/api/ai/chat").allowed);
  EXPECT_FALSE(withPath.check("https://example.org/assistantx/api").allowed);
  EXPECT_FALSE(withPath.check("https://example.org/other").allowed);
  EXPECT_FALSE(withPath.check("https://example.org/assistant/../other").allowed);
  // A plain-HTTP or malformed base admits nothing of its own; the development server stays.
  for (const char* base : {"http://example.org", "https://user@example.org", "not a url", ""}) {
    SCOPED_TRACE(base);
    const UrlAllowList list(base);
    EXPECT_FALSE(list.check("http://example.org/api").allowed);
    EXPECT_FALSE(list.check("https://example.org/api").allowed);
    EXPECT_TRUE(list.check("http://localhost:3000/api").allowed);
  }
}

TEST_F(RequestBridgeTest, RealRequestsComeBackOnTheMainThread) {
  CurlRequestBridge bridge{UrlAllowList(BASE)};

  const HttpOutcome hello =
      roundTrip(bridge, HttpRequest{"GET", "http://127.0.0.1:3000/hello", {}, std::nullopt});
  ASSERT_TRUE(hello.response) << hello.error;
  EXPECT_EQ(hello.response->status, 200);
  EXPECT_EQ(hello.response->statusText, "OK");
  EXPECT_EQ(hello.response->url, "http://127.0.0.1:3000/hello");
  EXPECT_EQ(header(*hello.response, "x-sparkbench-test"), "yes");
  EXPECT_EQ(hello.response->body, "hello from the test server");

  const HttpOutcome echo =
      roundTrip(bridge, HttpRequest{"POST",
                                    "http://localhost:3000/echo",
                                    {{"Content-Type", "application/json"}, {"X-Probe", "42"}},
                                    std::string("{\"message\":\"hi\"}")});
  ASSERT_TRUE(echo.response) << echo.error;
  EXPECT_EQ(echo.response->status, 201);
  EXPECT_EQ(echo.response->statusText, "Created");
  EXPECT_EQ(echo.response->body, "POST|42|application/json|{\"message\":\"hi\"}");

  const HttpOutcome missing = roundTrip(
      bridge, HttpRequest{"POST", "http://127.0.0.1:3000/api/ai/nothing", {}, std::string("{}")});
  ASSERT_TRUE(missing.response) << missing.error;
  EXPECT_EQ(missing.response->status, 404);
  EXPECT_EQ(missing.response->statusText, "Not Found");
  EXPECT_EQ(header(*missing.response, "content-type"), "application/json");
  EXPECT_EQ(missing.response->body, "{\"error\":\"not_found\"}");
}

TEST_F(RequestBridgeTest, AnswersArriveWhileTheWindowIsBusyRedrawing) {
  // A window that always has a redraw pending never lets idle callbacks run.
  const guint redraws = g_idle_add_full(
      GDK_PRIORITY_REDRAW, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr, nullptr);
  CurlRequestBridge bridge{UrlAllowList(BASE)};
  const HttpOutcome hello =
      roundTrip(bridge, HttpRequest{"GET", "http://127.0.0.1:3000/hello", {}, std::nullopt});
  g_source_remove(redraws);
  ASSERT_TRUE(hello.response) << hello.error;
  EXPECT_EQ(hello.response->status, 200);
}

TEST_F(RequestBridgeTest, RedirectsAreNotFollowed) {
  CurlRequestBridge bridge{UrlAllowList(BASE)};
  const int elsewhere = otherPort->connections();
  const HttpOutcome outcome =
      roundTrip(bridge, HttpRequest{"GET", "http://127.0.0.1:3000/redirect", {}, std::nullopt});
  ASSERT_TRUE(outcome.response) << outcome.error;
  EXPECT_EQ(outcome.response->status, 302);
  EXPECT_EQ(header(*outcome.response, "location"), "http://127.0.0.1:3001/elsewhere");
  EXPECT_EQ(otherPort->connections(), elsewhere);
}

TEST_F(RequestBridgeTest, MalformedMethodsAndHeadersAreRefused) {
  CurlRequestBridge bridge{UrlAllowList(BASE)};
  const HttpRequest bad[] = {
      {"GET /x HTTP/1.1\r\nHost: a\r\n\r\nGET", "http://127.0.0.1:3000/hello", {}, std::nullopt},
      {"GET", "http://127.0.0.1:3000/hello", {{"X-Probe", "1\r\nX-Injected: 2"}}, std::nullopt},
      {"GET", "http://127.0.0.1:3000/hello", {{"Bad Name", "1"}}, std::nullopt},
      {"", "http://127.0.0.1:3000/hello", {}, std::nullopt},
  };
  for (const HttpRequest& r : bad) {
    SCOPED_TRACE(r.method);
    const HttpOutcome outcome = roundTrip(bridge, r);
    EXPECT_FALSE(outcome.response);
    EXPECT_NE(outcome.error.find("refused"), std::string::npos);
  }
  EXPECT_EQ(bridge.transfersStarted(), 0u);
}

TEST_F(RequestBridgeTest, CancelledRequestsNeverAnswerAndTheBridgeEndsCleanly) {
  bool answered = false;
  {
    CurlRequestBridge bridge{UrlAllowList(BASE)};
    const auto id = bridge.send(HttpRequest{"GET", "http://127.0.0.1:3000/slow", {}, std::nullopt},
                                [&](HttpOutcome) { answered = true; });
    pumpFor(100);
    bridge.cancel(id);
    pumpFor(300);
    // A request still running when the bridge goes: no answer, no hang.
    bridge.send(HttpRequest{"GET", "http://127.0.0.1:3000/slow", {}, std::nullopt},
                [&](HttpOutcome) { answered = true; });
    pumpFor(100);
  }
  pumpFor(200);
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace sparkbench
