// Challenges read from untrusted JSON, and verdicts written as JSON.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "lib/simulation/challengeJson.hpp"

namespace sparkbench {
namespace {

// The shape the development service answers for a goal about a button.
Json sampleChallenge() {
  // Each call parses a fresh copy, so a test may damage its own freely. The damage cases index
  // into this shape and rely on two checks with one switch setting and one expectation each. If
  // the literal stopped parsing, value() would throw instead of letting tests run on an empty
  // challenge.
  return parseJson(R"json({
    "title": "Button LED",
    "goal": "Light an LED only while a button is held.",
    "checks": [
      {"description": "The LED lights while the button is held",
       "switchSettings": [{"ref": {"type": "pushbutton", "occurrence": 1}, "closed": true}],
       "expectations": [{"ref": {"type": "led", "occurrence": 1}, "metric": "current",
                         "comparator": ">", "thresholdAbs": 0.005,
                         "description": "LED current with the button held (A)"}]},
      {"description": "The LED is dark when the button is released",
       "switchSettings": [{"ref": {"type": "pushbutton", "occurrence": 1}, "closed": false}],
       "expectations": [{"ref": {"type": "led", "occurrence": 1}, "metric": "current",
                         "comparator": "<", "thresholdAbs": 0.0001,
                         "description": "LED current with the button released (A)"}]}
    ]})json")
      .value.value();
}

TEST(ChallengeJson, ReadsEveryFieldAndWritesThemBack) {
  const Json json = sampleChallenge();
  const ReadResult<Challenge> read = challengeFromJson(json);
  // The result converts to true when a challenge was read; otherwise error holds the message,
  // which is printed on failure. The value may be dereferenced only after this assertion.
  ASSERT_TRUE(read) << read.error;
  const Challenge& challenge = *read.value;
  EXPECT_EQ(challenge.title, "Button LED");
  ASSERT_EQ(challenge.checks.size(), 2u);
  const ChallengeCheck& held = challenge.checks[0];
  ASSERT_EQ(held.switchSettings.size(), 1u);
  EXPECT_EQ(held.switchSettings[0].ref.type, "pushbutton");
  EXPECT_EQ(held.switchSettings[0].ref.occurrence, 1);
  EXPECT_TRUE(held.switchSettings[0].closed);
  ASSERT_EQ(held.expectations.size(), 1u);
  EXPECT_EQ(held.expectations[0].comparator, ">");
  EXPECT_EQ(held.expectations[0].thresholdAbs, 0.005);
  EXPECT_EQ(held.expectations[0].metric, "current");
  EXPECT_EQ(challenge.checks[1].expectations[0].description,
            "LED current with the button released (A)");
  // Comparing whole documents catches a field that is dropped, renamed or added on the way out. It
  // works because the sample holds nothing beyond the fields a challenge keeps.
  EXPECT_EQ(challengeToJson(challenge), json);
}

TEST(ChallengeJson, ToleratesWhatVerificationJudgesAndIgnoresExtraFields) {
  Json json = sampleChallenge();
  json["difficulty"] = "easy";
  // This reference points into checks[0]. It stays valid below because the later assignments
  // replace lists inside checks[1] only.
  Json& expectation = json["checks"][0]["expectations"][0];
  expectation["comparator"] = "==";        // never holds, but is a challenge's own business
  expectation["metric"] = "brightness";    // any other metric is a voltage
  expectation["ref"]["occurrence"] = 1.5;  // names no part
  expectation["thresholdAbs"] = -1;        // every magnitude is above it
  json["checks"][1]["switchSettings"] = Json::array();
  json["checks"][1]["expectations"] = Json::array();
  // Reading checks that fields are present and of the right kind, not whether their values make
  // sense. A challenge that can't be met still loads, and the verdict deals with it when it is
  // evaluated.
  const ReadResult<Challenge> read = challengeFromJson(json);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->checks[0].expectations[0].comparator, "==");
  EXPECT_EQ(read.value->checks[0].expectations[0].ref.occurrence, 1.5);
  EXPECT_TRUE(read.value->checks[1].expectations.empty());

  // Empty texts and an empty check list have the right kinds, so they are accepted too.
  Json empty = {{"title", ""}, {"goal", ""}, {"checks", Json::array()}};
  EXPECT_TRUE(challengeFromJson(empty));
}

TEST(ChallengeJson, RefusesMalformedChallengesWithThePathOfTheFault) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one edits a
    // fresh sample in place and introduces a single fault, so exactly one message can be expected.
    void (*damage)(Json& json);
    // The full expected text. Paths start at "challenge" and count list entries from 0, so
    // checks[1] is the second check. An absent field ends in "missing", while a present one of the
    // wrong kind ends in "found" and that kind, with null named as such.
    std::string message;
  };
  const Case cases[] = {
      {"not an object", [](Json& j) { j = Json::array(); },
       "challenge: expected an object, found an array"},
      {"missing title", [](Json& j) { j.erase("title"); },
       "challenge.title: expected a string, missing"},
      {"goal a number", [](Json& j) { j["goal"] = 3; },
       "challenge.goal: expected a string, found a number"},
      {"checks an object", [](Json& j) { j["checks"] = Json::object(); },
       "challenge.checks: expected an array, found an object"},
      {"a check that is a string", [](Json& j) { j["checks"][1] = "check"; },
       "challenge.checks[1]: expected an object, found a string"},
      {"missing switch settings", [](Json& j) { j["checks"][0].erase("switchSettings"); },
       "challenge.checks[0].switchSettings: expected an array, missing"},
      {"closed as text", [](Json& j) { j["checks"][0]["switchSettings"][0]["closed"] = "true"; },
       "challenge.checks[0].switchSettings[0].closed: expected a boolean, found a string"},
      {"ref null", [](Json& j) { j["checks"][0]["switchSettings"][0]["ref"] = nullptr; },
       "challenge.checks[0].switchSettings[0].ref: expected an object, found null"},
      {"occurrence as text",
       [](Json& j) { j["checks"][1]["expectations"][0]["ref"]["occurrence"] = "1"; },
       "challenge.checks[1].expectations[0].ref.occurrence: expected a finite number, found a "
       "string"},
      {"type missing", [](Json& j) { j["checks"][1]["expectations"][0]["ref"].erase("type"); },
       "challenge.checks[1].expectations[0].ref.type: expected a string, missing"},
      {"threshold as text",
       [](Json& j) { j["checks"][0]["expectations"][0]["thresholdAbs"] = "NaN"; },
       "challenge.checks[0].expectations[0].thresholdAbs: expected a finite number, found a "
       "string"},
      {"threshold NaN",
       [](Json& j) {
         // NaN is a number by kind, so the message stops after "expected a finite number" and has
         // no "found" part. The loop below uses that ending to recognise the cases that can't be
         // written as JSON text.
         j["checks"][0]["expectations"][0]["thresholdAbs"] =
             std::numeric_limits<double>::quiet_NaN();
       },
       "challenge.checks[0].expectations[0].thresholdAbs: expected a finite number"},
      {"threshold infinite",
       [](Json& j) {
         j["checks"][0]["expectations"][0]["thresholdAbs"] =
             std::numeric_limits<double>::infinity();
       },
       "challenge.checks[0].expectations[0].thresholdAbs: expected a finite number"},
      {"threshold null",
       [](Json& j) { j["checks"][0]["expectations"][0]["thresholdAbs"] = nullptr; },
       "challenge.checks[0].expectations[0].thresholdAbs: expected a finite number, found null"},
      {"comparator missing", [](Json& j) { j["checks"][0]["expectations"][0].erase("comparator"); },
       "challenge.checks[0].expectations[0].comparator: expected a string, missing"},
      {"expectation description missing",
       [](Json& j) { j["checks"][0]["expectations"][0].erase("description"); },
       "challenge.checks[0].expectations[0].description: expected a string, missing"},
      {"too many checks",
       [](Json& j) {
         // The copy has to be taken before the list is replaced, since the original entry goes
         // away with it. Counting up to and including the limit then gives 51 entries, one more
         // than the 50 allowed.
         const Json check = j["checks"][0];
         j["checks"] = Json::array();
         for (std::size_t i = 0; i <= MAX_CHALLENGE_CHECKS; ++i) j["checks"].push_back(check);
       },
       "challenge.checks: more than 50 entries"},
      {"too many expectations",
       [](Json& j) {
         // The list already holds one expectation, so adding 100 makes 101, one past the limit.
         // The fault sits in the second check, which also tests the index in the path.
         Json& list = j["checks"][1]["expectations"];
         const Json one = list[0];
         for (std::size_t i = 0; i < MAX_CHECK_EXPECTATIONS; ++i) list.push_back(one);
       },
       "challenge.checks[1].expectations: more than 100 entries"},
      {"too many switch settings",
       [](Json& j) {
         // Wrapping the existing setting in Json first makes this a list holding one object. The
         // 100 copies appended below bring it to 101.
         j["checks"][0]["switchSettings"] =
             Json::array({Json(j["checks"][0]["switchSettings"][0])});
         for (std::size_t i = 0; i < MAX_CHECK_SWITCH_SETTINGS; ++i) {
           j["checks"][0]["switchSettings"].push_back(j["checks"][0]["switchSettings"][0]);
         }
       },
       "challenge.checks[0].switchSettings: more than 100 entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Damage is applied to a new sample each time, so faults do not add up from case to case.
    Json json = sampleChallenge();
    c.damage(json);
    const ReadResult<Challenge> read = challengeFromJson(json);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error, c.message);
    // Read from a file's text, bare or as a saved answer, the fault is named the same way;
    // the limits are applied while the text is read.
    // (NaN and infinities have no JSON text.)
    if (!json.is_object() || c.message.ends_with("expected a finite number")) continue;
    // The same damaged challenge is read bare and wrapped under a "challenge" key. Both must give
    // the identical path, so the wrapper must not add a second "challenge" to it.
    for (const Json& document : {json, Json({{"challenge", json}})}) {
      // Going through text exercises the stream reader, a separate entry point from
      // challengeFromJson, and holds it to the same messages and the same limits.
      std::istringstream text(writeJson(document));
      EXPECT_EQ(readChallengeDocument(text).error, c.message);
    }
  }

  // Exactly at the limits is fine.
  Json full = sampleChallenge();
  // Copied out before the list is emptied, as in the case with too many checks. This loop stops
  // below the limit and gives 50 entries, one fewer than the refused 51, which pins the boundary
  // from both sides.
  const Json check = full["checks"][0];
  full["checks"] = Json::array();
  for (std::size_t i = 0; i < MAX_CHALLENGE_CHECKS; ++i) full["checks"].push_back(check);
  EXPECT_TRUE(challengeFromJson(full));
  std::istringstream text(writeJson(full));
  EXPECT_TRUE(readChallengeDocument(text));
}

TEST(ChallengeJson, DocumentIsAChallengeOrASavedServiceAnswer) {
  const Json bare = sampleChallenge();
  const Json answer = {{"challenge", bare}};
  ASSERT_TRUE(challengeFromDocument(bare));
  ASSERT_TRUE(challengeFromDocument(answer));
  // Unwrapping must leave no trace: the challenge read from the saved answer writes out the same
  // JSON as the bare one.
  EXPECT_EQ(challengeToJson(*challengeFromDocument(answer).value), bare);
  // An object with a "challenge" key is taken as a wrapper even when the value inside is unusable,
  // so the complaint is about the 5 and not about a missing title. A document that is not an
  // object at all is reported under the same root name.
  EXPECT_EQ(challengeFromDocument(Json({{"challenge", 5}})).error,
            "challenge: expected an object, found a number");
  EXPECT_EQ(challengeFromDocument(Json("text")).error,
            "challenge: expected an object, found a string");
}

TEST(ChallengeJson, VerdictListsEveryCheckExpectationActualValueAndPass) {
  const Challenge challenge = *challengeFromJson(sampleChallenge()).value;
  ChallengeResult result;
  result.passed = false;
  // The result is put together by hand, so this tests the writing alone and no solver runs. Inside
  // an expectation result come the expectation, the measured value, whether it held, and the
  // reason its circuit did not solve, if there is one.
  result.checkResults.push_back(
      {challenge.checks[0],
       true,
       {{challenge.checks[0].expectations[0], 0.0139, true, std::nullopt}},
       true});
  // The opposite case: no measured value, a reason given, and nothing passed.
  result.checkResults.push_back(
      {challenge.checks[1],
       false,
       {{challenge.checks[1].expectations[0], std::nullopt, false, "Singular"}},
       false});
  const Json json = challengeResultToJson(result);
  EXPECT_EQ(json.at("passed"), false);
  ASSERT_EQ(json.at("checkResults").size(), 2u);
  const Json& first = json["checkResults"][0];
  // The verdict carries the check itself in the same form as the input, so a reader of the verdict
  // does not need the challenge file beside it.
  EXPECT_EQ(first.at("check"), sampleChallenge()["checks"][0]);
  EXPECT_EQ(first.at("resolvedAllRefs"), true);
  EXPECT_EQ(first.at("passed"), true);
  EXPECT_EQ(first.at("expectationResults")[0].at("expectation"),
            sampleChallenge()["checks"][0]["expectations"][0]);
  EXPECT_EQ(first.at("expectationResults")[0].at("actual"), 0.0139);
  EXPECT_EQ(first.at("expectationResults")[0].at("passed"), true);
  // The two optional fields are written differently. Without a reason the "unsolved" key is left
  // out, while a missing measurement keeps its "actual" key with the value null, as the second
  // check shows.
  EXPECT_FALSE(first.at("expectationResults")[0].contains("unsolved"));
  EXPECT_EQ(json["checkResults"][1]["expectationResults"][0].at("unsolved"), "Singular");
  const Json& second = json["checkResults"][1];
  EXPECT_EQ(second.at("resolvedAllRefs"), false);
  EXPECT_TRUE(second.at("expectationResults")[0].at("actual").is_null());
  // A default result counts as passed and has an empty list, not null. Keys come out in
  // alphabetical order, which is what makes comparing the exact text possible.
  EXPECT_EQ(writeJson(challengeResultToJson(ChallengeResult{})),
            R"({"checkResults":[],"passed":true})");
}

}  // namespace
}  // namespace sparkbench
