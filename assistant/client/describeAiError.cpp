/*
 * Picks the user's message for a failed request; without an ApiError the service counts as
 * unreachable, and unlisted codes share one text.
 */
#include "assistant/client/apiError.hpp"

namespace sparkbench {

std::string describeAiError(const AiError& error) {
  const auto* answered = std::get_if<ApiError>(&error);
  if (!answered) return AI_UNREACHABLE_MESSAGE;
  if (answered->code == RATE_LIMITED_CODE) return RATE_LIMITED_MESSAGE;
  if (answered->code == AI_UNAVAILABLE_CODE) return AI_UNAVAILABLE_MESSAGE;
  return AI_FAILED_MESSAGE;
}

}  // namespace sparkbench
