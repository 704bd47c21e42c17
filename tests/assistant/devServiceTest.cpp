// The development service's own controls: a bad value is refused with 400 and changes nothing,
// and a failure asked for zero times is never played.
#include <gtest/gtest.h>

#include "devService.hpp"

namespace sparkbench {
namespace {

TEST(DevServiceControls, RefuseBadValuesAndPlayAZeroTimesFailureNever) {
  test::DevService service;
  ASSERT_TRUE(service.running()) << "port 3000 stayed busy";
  const struct {
    const char* path;
    Json body;
  } refused[] = {
      {"/dev/delay", {{"milliseconds", "slow"}}}, {"/dev/delay", {{"milliseconds", -5}}},
      {"/dev/failures", {{"status", "429"}}},     {"/dev/failures", {{"status", 42}}},
      {"/dev/failures", {{"times", -1}}},         {"/dev/answers", {{"times", 1.5}}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(writeJson(c.body));
    EXPECT_FALSE(service.control(c.path, c.body));
  }
  ASSERT_TRUE(service.control(
      "/dev/failures",
      {{"path", "/api/ai/review-code"}, {"status", 429}, {"error", "rate_limited"}, {"times", 0}}));
  const std::optional<HttpResponse> answer =
      service.post("/api/ai/review-code", R"({"code":"void setup() {}"})");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 200) << answer->body;
}

}  // namespace
}  // namespace sparkbench
