// How an assistant request fails: the service answered outside 200-299 (ApiError), or no answer
// came at all (refused by the allow-list, network down). Each feature turns these into its own
// fixed messages; chat, explanation and review share describeAiError.
#pragma once

#include <string>
#include <variant>

namespace sparkbench {

inline constexpr const char* REQUEST_FAILED_CODE = "request_failed";
inline constexpr const char* RATE_LIMITED_CODE = "rate_limited";
inline constexpr const char* AI_UNAVAILABLE_CODE = "ai_unavailable";
inline constexpr const char* AI_INVALID_RESPONSE_CODE = "ai_invalid_response";

inline constexpr const char* RATE_LIMITED_MESSAGE =
    "You've sent a lot of requests -- wait a moment and try again.";
inline constexpr const char* AI_UNAVAILABLE_MESSAGE =
    "The AI assistant is temporarily unavailable. Please try again shortly.";
inline constexpr const char* AI_FAILED_MESSAGE =
    "Something went wrong talking to the AI assistant.";
inline constexpr const char* AI_UNREACHABLE_MESSAGE =
    "Could not reach the AI assistant. Check your connection and try again.";
// A successful answer without its text (not JSON, the field missing or not a text, blank, or
// over the size limit): said so, rather than shown as an empty box.
inline constexpr const char* AI_UNREADABLE_MESSAGE =
    "The AI assistant's answer could not be read. Please try again.";

// The service answered with a failure status.
struct ApiError {
  long status = 0;
  // The answer's `error` when its body is a JSON object whose `error` is a string, otherwise
  // "request_failed".
  std::string code;

  const std::string& message() const { return code; }
  bool operator==(const ApiError&) const = default;
};

// No answer: the bridge refused the address or the transfer failed.
struct RequestFailure {
  std::string reason;
  bool operator==(const RequestFailure&) const = default;
};

using AiError = std::variant<ApiError, RequestFailure>;

// The message shown for a failed chat, diagnosis explanation or code review.
std::string describeAiError(const AiError& error);

}  // namespace sparkbench
