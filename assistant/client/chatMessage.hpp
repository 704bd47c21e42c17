// One turn of the conversation with the assistant.
#pragma once

#include <string>

namespace sparkbench {

inline constexpr const char* USER_ROLE = "user";
inline constexpr const char* ASSISTANT_ROLE = "assistant";

struct ChatMessage {
  std::string role;  // "user" or "assistant"
  std::string content;

  bool operator==(const ChatMessage&) const = default;
};

}  // namespace sparkbench
