// The assistant's own state: the chat, the last explanation of the diagnostics and the last code
// review, each with its waiting flag and error. One store for the whole run; nothing of it is
// saved, and switching projects or circuits keeps it. Views read the fields and call the actions;
// answers are stored whenever they arrive, also after the view that asked was closed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/client/assistantEndpoints.hpp"
#include "assistant/client/chatMessage.hpp"
#include "lib/circuit/store.hpp"

namespace sparkbench {

using ChatMessages = std::shared_ptr<const std::vector<ChatMessage>>;

struct AssistantState {
  ChatMessages chatMessages = std::make_shared<const std::vector<ChatMessage>>();
  bool chatSending = false;
  std::optional<std::string> chatError;

  std::optional<std::string> diagnosisExplanation;
  bool diagnosisLoading = false;
  std::optional<std::string> diagnosisError;

  std::optional<std::string> codeReview;
  bool codeReviewLoading = false;
  std::optional<std::string> codeReviewError;
};

class AssistantStore {
 public:
  using Listener = Store<AssistantState>::Listener;

  explicit AssistantStore(AssistantApi& api);
  AssistantStore(const AssistantStore&) = delete;
  AssistantStore& operator=(const AssistantStore&) = delete;

  const AssistantState& getState() const { return store_.getState(); }
  [[nodiscard]] Subscription subscribe(Listener listener) {
    return store_.subscribe(std::move(listener));
  }

  // Appends the question and sends the whole conversation; the reply is appended when it
  // comes. A failure keeps the question, which goes again, as history, with the next one.
  void sendChatMessage(std::string text, std::string circuitSummary);
  // Empties the conversation and its error. A reply still on its way answers a conversation
  // that is gone: when it comes it only ends the waiting, so what was cleared stays cleared.
  void clearChat();
  // Only the severity and message of each finding are sent, in the given order.
  void runAiDiagnosis(std::string circuitSummary, const std::vector<Finding>& findings);
  void runCodeReview(std::string code);

 private:
  // Answers hold this weakly, so one that arrives after the store is gone is dropped.
  template <class Handle>
  ApiCallback whileAlive(Handle handle);

  AssistantApi& api_;
  Store<AssistantState> store_;
  unsigned chatClears_ = 0;  // tells a reply to a cleared conversation from a current one
  std::shared_ptr<AssistantStore*> self_;
};

}  // namespace sparkbench
