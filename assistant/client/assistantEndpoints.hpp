// The six requests of the assistant service. Each sends exactly its fields as one JSON object
// and hands back the parsed answer; the field a feature relies on is read with answerText (or,
// for challenges and reconstructions, by the feature's own reader).
#pragma once

#include <string>
#include <vector>

#include "assistant/client/apiRequest.hpp"
#include "assistant/client/chatMessage.hpp"
#include "lib/simulation/findings.hpp"

namespace sparkbench {

inline constexpr const char* CHAT_PATH = "/api/ai/chat";
inline constexpr const char* DIAGNOSE_PATH = "/api/ai/diagnose";
inline constexpr const char* REVIEW_CODE_PATH = "/api/ai/review-code";
inline constexpr const char* NARRATE_PATH = "/api/ai/narrate";
inline constexpr const char* GENERATE_CHALLENGE_PATH = "/api/ai/generate-challenge";
inline constexpr const char* RECONSTRUCT_CIRCUIT_PATH = "/api/ai/reconstruct-circuit";

// What the explanation request tells of one diagnostics finding: its severity and message only.
struct FindingText {
  std::string severity;
  std::string message;
};

// The findings as the explanation request tells them, in the same order.
std::vector<FindingText> findingTexts(const std::vector<Finding>& findings);

// {messages, circuitSummary}; the answer's `reply`. Messages oldest first, ending with the new
// question.
void apiAiChat(AssistantApi& api, const std::vector<ChatMessage>& messages,
               const std::string& circuitSummary, ApiCallback done);
// {circuitSummary, findings}; the answer's `explanation`.
void apiAiDiagnose(AssistantApi& api, const std::string& circuitSummary,
                   const std::vector<FindingText>& findings, ApiCallback done);
// {code}; the answer's `review`.
void apiAiReviewCode(AssistantApi& api, const std::string& code, ApiCallback done);
// {events, circuitSummary}; the answer's `narration`.
void apiAiNarrate(AssistantApi& api, const std::vector<std::string>& events,
                  const std::string& circuitSummary, ApiCallback done);
// {goal, circuitSummary}, the goal trimmed of white space; the answer's `challenge`.
void apiGenerateChallenge(AssistantApi& api, const std::string& goal,
                          const std::string& circuitSummary, ApiCallback done);
// {imageDataUrl}; the whole answer is the reconstructed circuit.
void apiReconstructCircuit(AssistantApi& api, const std::string& imageDataUrl, ApiCallback done);

}  // namespace sparkbench
