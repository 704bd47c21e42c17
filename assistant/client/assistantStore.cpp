/*
 * Each action writes its waiting state first, then sends a request whose callback writes the
 * outcome back through the same store_, so views only have to watch the state. The callbacks go
 * through whileAlive, which ties them to the lifetime of self_. Chat also compares a clear
 * counter, because its reply extends an earlier conversation, while a diagnosis or review simply
 * fills its own fields.
 */
#include "assistant/client/assistantStore.hpp"

namespace sparkbench {

AssistantStore::AssistantStore(AssistantApi& api)
    : api_(api), self_(std::make_shared<AssistantStore*>(this)) {}

template <class Handle>
ApiCallback AssistantStore::whileAlive(Handle handle) {
  return [weak = std::weak_ptr<AssistantStore*>(self_), handle = std::move(handle)](ApiResult r) {
    // The lock fails once self_ has been destroyed with the store; otherwise it gives a pointer to
    // the store pointer, hence the two dereferences.
    if (auto self = weak.lock()) handle(**self, std::move(r));
  };
}

void AssistantStore::sendChatMessage(std::string text, std::string circuitSummary) {
  // Copies the list instead of appending in place: the current one is shared and const, and
  // whoever holds it must not see it grow.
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
        // A question sent with the counter at 0 carries 0; one clearChat makes it 1, the two
        // differ, and the reply's text is not stored.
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
        auto answered = std::make_shared<std::vector<ChatMessage>>(*conversation);
        answered->push_back({ASSISTANT_ROLE, answerText(result.body, "reply")});
        self.store_.setState([&](AssistantState& s) {
          s.chatMessages = std::move(answered);
          s.chatSending = false;
        });
      }));
}

void AssistantStore::clearChat() {
  ++chatClears_;
  store_.setState([](AssistantState& s) {
    // A new empty list, since a pending callback may still hold the old one.
    s.chatMessages = std::make_shared<const std::vector<ChatMessage>>();
    s.chatError.reset();
  });
}

void AssistantStore::runAiDiagnosis(std::string circuitSummary,
                                    const std::vector<Finding>& findings) {
  store_.setState([](AssistantState& s) {
    s.diagnosisLoading = true;
    s.diagnosisError.reset();
    s.diagnosisExplanation.reset();
  });
  apiAiDiagnose(api_, circuitSummary, findingTexts(findings),
                whileAlive([](AssistantStore& self, ApiResult result) {
                  // The flag and the outcome change in one setState, so no state in between shows
                  // neither waiting nor a result.
                  self.store_.setState([&](AssistantState& s) {
                    s.diagnosisLoading = false;
                    if (result.ok()) {
                      s.diagnosisExplanation = answerText(result.body, "explanation");
                    } else {
                      s.diagnosisError = describeAiError(*result.error);
                    }
                  });
                }));
}

// Uses fields of its own, so a review can wait alongside a chat or a diagnosis.
void AssistantStore::runCodeReview(std::string code) {
  store_.setState([](AssistantState& s) {
    s.codeReviewLoading = true;
    s.codeReviewError.reset();
    s.codeReview.reset();
  });
  apiAiReviewCode(api_, code, whileAlive([](AssistantStore& self, ApiResult result) {
                    self.store_.setState([&](AssistantState& s) {
                      s.codeReviewLoading = false;
                      if (result.ok()) {
                        s.codeReview = answerText(result.body, "review");
                      } else {
                        s.codeReviewError = describeAiError(*result.error);
                      }
                    });
                  }));
}

}  // namespace sparkbench
