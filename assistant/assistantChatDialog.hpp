// The chat with the assistant behind the toolbar's "AI Assistant" button: the conversation of
// the assistant store, a question field and Send. The typed text is the dialog's own and goes
// with it; the conversation stays in the store and shows again at the next opening.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <vector>

#include "assistant/client/assistantStore.hpp"
#include "lib/circuit/circuitStore.hpp"

namespace sparkbench {

inline constexpr const char* ASSISTANT_TITLE = "Sparkbench Assistant";
inline constexpr const char* CHAT_EMPTY_TEXT =
    "Ask about the circuit you\u2019re building, why something isn\u2019t working, or how a "
    "component works.";
inline constexpr const char* CHAT_THINKING_TEXT = "Thinking\u2026";
inline constexpr const char* CHAT_PLACEHOLDER = "Ask a question\u2026";
inline constexpr int ASSISTANT_PANEL_WIDTH = 448;   // 28 rem
inline constexpr int ASSISTANT_PANEL_HEIGHT = 512;  // 32 rem

class AssistantChatDialog : public Gtk::Box {
 public:
  AssistantChatDialog(AssistantStore& assistant, CircuitStore& circuit,
                      std::function<void()> close);

  // What the user sees and uses, for tests and assistive technology.
  Gtk::Button& clearButton() { return clear_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& sendButton() { return send_; }
  Gtk::Entry& questionField() { return question_; }
  Gtk::Label& emptyText() { return empty_; }
  Gtk::Label& thinkingText() { return thinking_; }
  Gtk::Label& errorText() { return error_; }
  // The bubbles in conversation order.
  std::size_t bubbleCount() const { return bubbles_.size(); }
  Gtk::Label& bubble(std::size_t index) { return *bubbles_.at(index); }

  // Sends the field's text, trimmed, unless it is blank or a reply is awaited.
  void submit();

 private:
  void refresh(const AssistantState& state);
  void showMessages(const ChatMessages& messages);
  void updateSend();

  AssistantStore& assistant_;
  CircuitStore& circuit_;
  std::function<void()> onClose_;
  ChatMessages shown_;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label title_{ASSISTANT_TITLE};
  Gtk::Button clear_{"Clear"};
  Gtk::Button close_{"Close"};
  Gtk::ScrolledWindow area_;
  Gtk::Box conversation_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label empty_{CHAT_EMPTY_TEXT};
  Gtk::Box messages_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<Gtk::Label>> bubbles_;
  std::vector<ChatMessage> shownMessages_;  // what each bubble shows
  Gtk::Label thinking_{CHAT_THINKING_TEXT};
  Gtk::Label error_;
  Gtk::Box inputRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Entry question_;
  Gtk::Button send_{"Send"};
  Subscription subscription_;
};

}  // namespace sparkbench
