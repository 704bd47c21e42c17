/*
 * Builds the JSON body for each assistant request and posts it to that request's path. The
 * functions keep no state and do not look at the answer: done goes straight to postJson, and the
 * caller reads the field it needs. Failures reach done too, inside the ApiResult.
 */
#include "assistant/client/assistantEndpoints.hpp"

#include "assistant/client/trimText.hpp"

namespace sparkbench {

void apiAiChat(AssistantApi& api, const std::vector<ChatMessage>& messages,
               const std::string& circuitSummary, ApiCallback done) {
  // Starting from an explicit array makes an empty conversation go out as [] and not as null.
  Json list = Json::array();
  for (const ChatMessage& message : messages) {
    list.push_back({{"role", message.role}, {"content", message.content}});
  }
  api.postJson(CHAT_PATH, {{"messages", std::move(list)}, {"circuitSummary", circuitSummary}},
               std::move(done));
}

std::vector<FindingText> findingTexts(const std::vector<Finding>& findings) {
  std::vector<FindingText> texts;
  texts.reserve(findings.size());
  // Both fields are strings filled by position, so swapping them would still compile.
  for (const Finding& finding : findings) texts.push_back({finding.severity, finding.message});
  return texts;
}

void apiAiDiagnose(AssistantApi& api, const std::string& circuitSummary,
                   const std::vector<FindingText>& findings, ApiCallback done) {
  // An array from the start, so that having no findings is still sent as a list.
  Json list = Json::array();
  for (const FindingText& finding : findings) {
    list.push_back({{"severity", finding.severity}, {"message", finding.message}});
  }
  api.postJson(DIAGNOSE_PATH, {{"circuitSummary", circuitSummary}, {"findings", std::move(list)}},
               std::move(done));
}

void apiAiReviewCode(AssistantApi& api, const std::string& code, ApiCallback done) {
  api.postJson(REVIEW_CODE_PATH, {{"code", code}}, std::move(done));
}

void apiAiNarrate(AssistantApi& api, const std::vector<std::string>& events,
                  const std::string& circuitSummary, ApiCallback done) {
  api.postJson(NARRATE_PATH, {{"events", events}, {"circuitSummary", circuitSummary}},
               std::move(done));
}

void apiGenerateChallenge(AssistantApi& api, const std::string& goal,
                          const std::string& circuitSummary, ApiCallback done) {
  // ChallengeDialog::submit has already trimmed its goal; trimming here covers other callers and
  // changes nothing for that one.
  api.postJson(GENERATE_CHALLENGE_PATH,
               {{"goal", trimWhiteSpace(goal)}, {"circuitSummary", circuitSummary}},
               std::move(done));
}

void apiReconstructCircuit(AssistantApi& api, const std::string& imageDataUrl, ApiCallback done) {
  api.postJson(RECONSTRUCT_CIRCUIT_PATH, {{"imageDataUrl", imageDataUrl}}, std::move(done));
}

}  // namespace sparkbench
