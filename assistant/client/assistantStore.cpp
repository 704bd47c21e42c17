/*
 * Turns the chat, the diagnostics explanation and the code review into service requests and keeps
 * their outcome in one observed state. Each action first publishes its waiting flag and drops the
 * old error, then starts the request; the answer later clears the flag and leaves a text or an
 * error. Answers reach the store through whileAlive, which drops them once the store is gone. The
 * chat also counts its clearings, because its answer is built on the conversation it was asked
 * with.
 */
#include "assistant/client/assistantStore.hpp"

namespace sparkbench {

AssistantStore::AssistantStore(AssistantApi& api)
    : api_(api), self_(std::make_shared<AssistantStore*>(this)) {}

template <class Handle>
ApiCallback AssistantStore::whileAlive(Handle handle) {
  // The shared pointer owns a small copy of `this`, not the store, hence the double dereference
  // below. Locking it does not keep the store alive; it only shows that self_ has not been
  // released yet.
  return [weak = std::weak_ptr<AssistantStore*>(self_), handle = std::move(handle)](ApiResult r) {
    if (auto self = weak.lock()) handle(**self, std::move(r));
  };
}

void AssistantStore::sendChatMessage(std::string text, std::string circuitSummary) {
  // The published list is const and may still be held by readers, so the question goes onto a
  // copy.
  auto asked = std::make_shared<std::vector<ChatMessage>>(*getState().chatMessages);
  asked->push_back({USER_ROLE, std::move(text)});
  ChatMessages conversation = std::move(asked);
  store_.setState([&](AssistantState& s) {
    s.chatMessages = conversation;
    s.chatSending = true;
    s.chatError.reset();
  });
  apiAiChat(
      api_, *conversation, circuitSummary,
      whileAlive([conversation, clears = chatClears_](AssistantStore& self, ApiResult result) {
        // A question sent at count 0 and followed by clearChat finds 1 here, so its reply or error
        // is dropped instead of bringing the old conversation back.
        if (self.chatClears_ != clears) {
          self.store_.setState([](AssistantState& s) { s.chatSending = false; });
          return;
        }
        if (!result.ok()) {
          self.store_.setState([&](AssistantState& s) {
            s.chatSending = false;
            s.chatError = describeAiError(*result.error);
          });
          return;
        }
        std::optional<std::string> reply = answerText(result.body, "reply");
        if (!reply) {
          // As a failure: the question stays and goes again with the next one.
          self.store_.setState([&](AssistantState& s) {
            s.chatSending = false;
            s.chatError = AI_UNREADABLE_MESSAGE;
          });
          return;
        }
        auto answered = std::make_shared<std::vector<ChatMessage>>(*conversation);
        answered->push_back({ASSISTANT_ROLE, std::move(*reply)});
        self.store_.setState([&](AssistantState& s) {
          s.chatMessages = std::move(answered);
          s.chatSending = false;
        });
      }));
}

void AssistantStore::clearChat() {
  // chatSending is left as it is: a request still under way ends it with its own answer.
  ++chatClears_;
  store_.setState([](AssistantState& s) {
    s.chatMessages = std::make_shared<const std::vector<ChatMessage>>();
    s.chatError.reset();
  });
}

void AssistantStore::runAiDiagnosis(std::string circuitSummary,
                                    const std::vector<Finding>& findings) {
  store_.setState([](AssistantState& s) {
    s.diagnosisLoading = true;
    s.diagnosisError.reset();
    // Dropped before the request starts, so a failure does not leave the old explanation beside
    // the new error.
    s.diagnosisExplanation.reset();
  });
  apiAiDiagnose(api_, circuitSummary, findingTexts(findings),
                whileAlive([](AssistantStore& self, ApiResult result) {
                  self.store_.setState([&](AssistantState& s) {
                    s.diagnosisLoading = false;
                    if (!result.ok()) {
                      s.diagnosisError = describeAiError(*result.error);
                    } else if (auto text = answerText(result.body, "explanation")) {
                      s.diagnosisExplanation = std::move(text);
                    } else {
                      s.diagnosisError = AI_UNREADABLE_MESSAGE;
                    }
                  });
                }));
}

void AssistantStore::runCodeReview(std::string code) {
  store_.setState([](AssistantState& s) {
    s.codeReviewLoading = true;
    s.codeReviewError.reset();
    s.codeReview.reset();
  });
  apiAiReviewCode(api_, code, whileAlive([](AssistantStore& self, ApiResult result) {
                    self.store_.setState([&](AssistantState& s) {
                      s.codeReviewLoading = false;
                      // A successful answer can still lack a readable `review`; it then counts as
                      // an error, not as an empty review.
                      if (!result.ok()) {
                        s.codeReviewError = describeAiError(*result.error);
                      } else if (auto text = answerText(result.body, "review")) {
                        s.codeReview = std::move(text);
                      } else {
                        s.codeReviewError = AI_UNREADABLE_MESSAGE;
                      }
                    });
                  }));
}

}  // namespace sparkbench
