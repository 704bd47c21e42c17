// Challenges and their verdicts as JSON. A challenge comes from the assistant service or from a
// file a teacher wrote, so the reader trusts nothing: every field must be there with its kind,
// lists are bounded and bounds must be finite numbers. The first problem is reported with the
// path of the value, for example "challenge.checks[1].expectations[0].thresholdAbs: expected a
// finite number, found a string".
//
// Form: a challenge is {"title", "goal", "checks"}; a check {"description", "switchSettings",
// "expectations"}; a switch setting {"ref", "closed"}; an expectation {"ref", "metric",
// "comparator", "thresholdAbs", "description"}; a reference {"type", "occurrence"}. Fields
// beyond these are ignored.
//
// A verdict is {"checkResults": [{"check", "resolvedAllRefs", "expectationResults": [{
// "expectation", "actual", "passed"}], "passed"}], "passed"}, with "actual" null for a part that
// was not found or whose piece of the circuit did not solve; then "unsolved" holds that piece's
// error. A lesson's check may also hold "requiredParts" (references to parts it only asks to be
// there) and its result a "notice" saying why nothing was measured.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "lib/records/circuitJson.hpp"
#include "lib/records/jsonStream.hpp"
#include "lib/simulation/challenge.hpp"

namespace sparkbench {

inline constexpr std::size_t MAX_CHALLENGE_CHECKS = 50;
inline constexpr std::size_t MAX_CHECK_SWITCH_SETTINGS = 100;
inline constexpr std::size_t MAX_CHECK_EXPECTATIONS = 100;

ReadResult<Challenge> challengeFromJson(const Json& value, const std::string& path = "challenge");

// A challenge file: the challenge object itself, or a saved answer of the service that holds it
// under "challenge".
ReadResult<Challenge> challengeFromDocument(const Json& document);

// A challenge file read from a stream as challengeFromDocument reads its value, with the lists
// of checks, switch settings and expectations bounded while the text is read: a file of a
// million checks is refused at its 51st, without the rest being read or held.
ReadResult<Challenge> readChallengeDocument(std::istream& in);
// The bounds readChallengeDocument applies, for a reader of its own.
JsonListLimits challengeListLimits();

Json componentRefToJson(const ComponentRef& ref);
Json expectationToJson(const Expectation& expectation);
Json challengeCheckToJson(const ChallengeCheck& check);
Json challengeToJson(const Challenge& challenge);
Json challengeResultToJson(const ChallengeResult& result);

}  // namespace sparkbench
