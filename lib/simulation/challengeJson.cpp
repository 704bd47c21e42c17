/*
 * Turns JSON into a Challenge, and turns challenges and verdicts back into JSON. A stream enters
 * through readChallengeDocument and a value in memory through challengeFromDocument; both end in
 * challengeFromJson, which descends through one reader function per kind of record. A single error
 * string, owned by challengeFromJson, is passed by reference to all of them, so the first problem
 * found at any depth stops the remaining reads. The stream route also hands the parser the list
 * bounds, so an oversized list is refused while the text is still being read. Readers and writers
 * spell the same field names separately, so a renamed field must change in both.
 */
#include "lib/simulation/challengeJson.hpp"

#include <cmath>
#include <utility>

#include "lib/records/jsonStream.hpp"

namespace sparkbench {
namespace {

// Reads the fields of one object; the first problem is kept and every later read fails, so a
// record reader can read all its fields and check once at the end.
class FieldReader {
 public:
  // Keeps references to the object and the error string, so both must outlive the reader; the path
  // is its own copy.
  FieldReader(const Json& object, std::string path, std::string& error)
      : object_(object), path_(std::move(path)), error_(error) {
    // Nested readers share the error string, so a problem recorded before this reader was built
    // must not be overwritten here.
    if (error_.empty() && !object_.is_object()) {
      error_ = expectedMessage(path_, "an object", &object_);
    }
  }

  bool ok() const { return error_.empty(); }

  // For a reader at "challenge.checks[0].expectations[2]", the key "ref" gives
  // "challenge.checks[0].expectations[2].ref".
  std::string pathOf(const char* key) const { return path_ + "." + key; }

  // The value under the key, or null after recording what was expected of it.
  const Json* find(const char* key, bool (Json::*hasKind)() const noexcept, const char* what) {
    if (!ok()) return nullptr;
    const auto it = object_.find(key);
    const Json* value = it == object_.end() ? nullptr : &*it;
    // The null test comes first, so the kind predicate is never called through a null pointer when
    // the key is missing.
    if (!value || !(value->*hasKind)()) {
      error_ = expectedMessage(pathOf(key), what, value);
      return nullptr;
    }
    return value;
  }

  // A failed read leaves `out` as it was. The default that remains is not seen outside, because
  // challengeFromJson drops the whole record once an error is set.
  void text(const char* key, std::string& out) {
    if (const Json* value = find(key, &Json::is_string, "a string"))
      out = value->get<std::string>();
  }

  void flag(const char* key, bool& out) {
    if (const Json* value = find(key, &Json::is_boolean, "a boolean")) out = value->get<bool>();
  }

  // JSON text cannot hold NaN or infinities, but a value built in memory can.
  void finiteNumber(const char* key, double& out) {
    const Json* value = find(key, &Json::is_number, "a finite number");
    if (!value) return;
    const double number = value->get<double>();
    if (!std::isfinite(number)) {
      error_ = pathOf(key) + ": expected a finite number";
      return;
    }
    out = number;
  }

  // An array of at most `limit` entries, each read by `readEntry(entry, path)`.
  template <class T, class ReadEntry>
  void list(const char* key, std::size_t limit, std::vector<T>& out, ReadEntry readEntry) {
    const Json* items = find(key, &Json::is_array, "an array");
    if (!items) return;
    // Tested before the reserve, so an oversized array costs no memory and none of its entries is
    // read. The limit itself is allowed: with 50, an array of 50 passes and one of 51 fails.
    if (items->size() > limit) {
      error_ = pathOf(key) + ": more than " + std::to_string(limit) + " entries";
      return;
    }
    out.reserve(items->size());
    // ok() ends the loop after the first entry that fails; its half-read record is still appended,
    // then dropped with the rest. Indexes in paths count from 0, so the second check is
    // "challenge.checks[1]".
    for (std::size_t i = 0; i < items->size() && ok(); ++i) {
      out.push_back(readEntry((*items)[i], pathOf(key) + "[" + std::to_string(i) + "]"));
    }
  }

 private:
  const Json& object_;
  std::string path_;
  std::string& error_;
};

// Like the readers below, returns a record even after a failure, with defaults in the fields not
// read; only `error` tells the caller.
ComponentRef readRef(const Json& value, const std::string& path, std::string& error) {
  ComponentRef ref;
  FieldReader reader(value, path, error);
  reader.text("type", ref.type);
  // Any finite number is read; one that is not a whole number from 1 up names no part.
  reader.finiteNumber("occurrence", ref.occurrence);
  return ref;
}

SwitchSetting readSwitchSetting(const Json& value, const std::string& path, std::string& error) {
  SwitchSetting setting;
  FieldReader reader(value, path, error);
  if (const Json* ref = reader.find("ref", &Json::is_object, "an object")) {
    setting.ref = readRef(*ref, reader.pathOf("ref"), error);
  }
  // Does nothing if readRef failed, since both readers report through the same error string.
  reader.flag("closed", setting.closed);
  return setting;
}

// Metric and comparator are accepted as any string. An unknown metric is later measured as a
// voltage and an unknown comparator never holds, so neither is a reading error.
Expectation readExpectation(const Json& value, const std::string& path, std::string& error) {
  Expectation expectation;
  FieldReader reader(value, path, error);
  if (const Json* ref = reader.find("ref", &Json::is_object, "an object")) {
    expectation.ref = readRef(*ref, reader.pathOf("ref"), error);
  }
  reader.text("metric", expectation.metric);
  reader.text("comparator", expectation.comparator);
  reader.finiteNumber("thresholdAbs", expectation.thresholdAbs);
  reader.text("description", expectation.description);
  return expectation;
}

// requiredParts is not read: in a challenge file it is ignored like any other extra field, and the
// check keeps its empty list.
ChallengeCheck readCheck(const Json& value, const std::string& path, std::string& error) {
  ChallengeCheck check;
  FieldReader reader(value, path, error);
  reader.text("description", check.description);
  // The lambdas must pass on the same `error` the reader holds; that is how a failure deep inside
  // an entry ends the list loop and skips the fields after it.
  reader.list("switchSettings", MAX_CHECK_SWITCH_SETTINGS, check.switchSettings,
              [&](const Json& entry, const std::string& entryPath) {
                return readSwitchSetting(entry, entryPath, error);
              });
  reader.list("expectations", MAX_CHECK_EXPECTATIONS, check.expectations,
              [&](const Json& entry, const std::string& entryPath) {
                return readExpectation(entry, entryPath, error);
              });
  return check;
}

}  // namespace

ReadResult<Challenge> challengeFromJson(const Json& value, const std::string& path) {
  std::string error;
  Challenge challenge;
  FieldReader reader(value, path, error);
  reader.text("title", challenge.title);
  reader.text("goal", challenge.goal);
  reader.list("checks", MAX_CHALLENGE_CHECKS, challenge.checks,
              [&](const Json& entry, const std::string& entryPath) {
                return readCheck(entry, entryPath, error);
              });
  // The one place where the shared error becomes a result, so a partly filled challenge never
  // leaves this function.
  if (!error.empty()) return ReadResult<Challenge>::failure(error);
  return ReadResult<Challenge>::success(std::move(challenge));
}

ReadResult<Challenge> challengeFromDocument(const Json& document) {
  // A "checks" key at the root wins: a document holding both keys is read as the challenge itself.
  // A document that is not an object falls through and is refused by challengeFromJson.
  if (document.is_object() && !document.contains("checks") && document.contains("challenge")) {
    return challengeFromJson(*document.find("challenge"), "challenge");
  }
  return challengeFromJson(document, "challenge");
}

namespace {

// The bounds challengeFromJson applies, at the paths where a challenge file holds its lists:
// the challenge at the root or under "challenge" in a saved answer.
std::optional<JsonListLimit> challengeListLimit(const JsonPath& path) {
  // `at` is where the challenge's own keys start: 0 for the path checks, 1 for challenge, checks.
  // A path of "challenge" alone gives 1 but matches neither length below, so path[at] is not read
  // past the end.
  std::size_t at = 0;
  if (!path.empty() && !path[0].index && path[0].key == "challenge") at = 1;
  if (path.size() == at + 1 && path[at].key == "checks") {
    return JsonListLimit{MAX_CHALLENGE_CHECKS, "challenge.checks"};
  }
  if (path.size() == at + 3 && path[at].key == "checks" && path[at + 1].index) {
    const std::string& list = path[at + 2].key;
    // 0 stands for "no bound", so a list under any other key of a check is left unlimited. For
    // checks, [4], expectations the bound is MAX_CHECK_EXPECTATIONS.
    const std::size_t most = list == "switchSettings" ? MAX_CHECK_SWITCH_SETTINGS
                             : list == "expectations" ? MAX_CHECK_EXPECTATIONS
                                                      : 0;
    if (most == 0) return std::nullopt;
    return JsonListLimit{most,
                         "challenge.checks[" + std::to_string(*path[at + 1].index) + "]." + list};
  }
  return std::nullopt;
}

}  // namespace

JsonListLimits challengeListLimits() {
  return challengeListLimit;
}

ReadResult<Challenge> readChallengeDocument(std::istream& in) {
  // The parser stops at a broken bound or malformed text, and its error is returned as it is.
  // Kinds, missing fields and finite numbers are still left to challengeFromDocument.
  const ReadResult<Json> document = parseJsonStream(in, challengeListLimit);
  if (!document) return ReadResult<Challenge>::failure(document.error);
  return challengeFromDocument(*document.value);
}

Json componentRefToJson(const ComponentRef& ref) {
  Json json = Json::object();
  json["type"] = ref.type;
  // Stays a floating-point number in the JSON; readRef accepts whole and fractional numbers alike.
  json["occurrence"] = ref.occurrence;
  return json;
}

Json expectationToJson(const Expectation& expectation) {
  Json json = Json::object();
  json["ref"] = componentRefToJson(expectation.ref);
  json["metric"] = expectation.metric;
  json["comparator"] = expectation.comparator;
  json["thresholdAbs"] = expectation.thresholdAbs;
  json["description"] = expectation.description;
  return json;
}

Json challengeCheckToJson(const ChallengeCheck& check) {
  // Created as an array because a default Json is null: a check without settings must be written
  // as [], or readCheck would refuse it.
  Json settings = Json::array();
  for (const SwitchSetting& setting : check.switchSettings) {
    Json entry = Json::object();
    entry["ref"] = componentRefToJson(setting.ref);
    entry["closed"] = setting.closed;
    settings.push_back(std::move(entry));
  }
  Json expectations = Json::array();
  for (const Expectation& expectation : check.expectations) {
    expectations.push_back(expectationToJson(expectation));
  }
  Json json = Json::object();
  json["description"] = check.description;
  json["switchSettings"] = std::move(settings);
  json["expectations"] = std::move(expectations);
  // Written only when there are any, so a challenge's checks keep the plain form of a challenge
  // file.
  if (!check.requiredParts.empty()) {
    Json required = Json::array();
    for (const ComponentRef& ref : check.requiredParts) required.push_back(componentRefToJson(ref));
    json["requiredParts"] = std::move(required);
  }
  return json;
}

Json challengeToJson(const Challenge& challenge) {
  Json checks = Json::array();
  for (const ChallengeCheck& check : challenge.checks)
    checks.push_back(challengeCheckToJson(check));
  Json json = Json::object();
  json["title"] = challenge.title;
  json["goal"] = challenge.goal;
  json["checks"] = std::move(checks);
  return json;
}

Json challengeResultToJson(const ChallengeResult& result) {
  Json checkResults = Json::array();
  for (const CheckResult& check : result.checkResults) {
    Json expectationResults = Json::array();
    for (const ExpectationResult& measured : check.expectationResults) {
      Json entry = Json::object();
      entry["expectation"] = expectationToJson(measured.expectation);
      // Null keeps a part that was not found distinct from one that measured 0.
      entry["actual"] = measured.actual ? Json(*measured.actual) : Json(nullptr);
      entry["passed"] = measured.passed;
      // Left out rather than written as null when there is no error; "notice" below follows the
      // same rule.
      if (measured.unsolved) entry["unsolved"] = *measured.unsolved;
      expectationResults.push_back(std::move(entry));
    }
    Json entry = Json::object();
    entry["check"] = challengeCheckToJson(check.check);
    entry["resolvedAllRefs"] = check.resolvedAllRefs;
    entry["expectationResults"] = std::move(expectationResults);
    entry["passed"] = check.passed;
    if (check.notice) entry["notice"] = *check.notice;
    checkResults.push_back(std::move(entry));
  }
  Json json = Json::object();
  json["checkResults"] = std::move(checkResults);
  json["passed"] = result.passed;
  return json;
}

}  // namespace sparkbench
