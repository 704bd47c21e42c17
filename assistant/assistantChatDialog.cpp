/*
 * Lays out the chat and turns the store's conversation into bubbles. A question goes from the
 * field through submit() to the store, together with a summary of the circuit as it stands at that
 * moment. The dialog adds no bubble of its own accord: it waits for the store to call refresh(),
 * which updates the bubbles, the waiting note, the error and the Send button. Clear likewise acts
 * on the store alone.
 */
#include "assistant/assistantChatDialog.hpp"

#include <gtkmm/viewport.h>

#include "assistant/client/serviceText.hpp"
#include "assistant/client/trimText.hpp"
#include "lib/simulation/circuitSummary.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {

namespace {

constexpr int PANEL_GAP = 12;  // 0.75 rem between the rows
// A bubble is at most 85 % of the conversation's width: about this many characters of its
// 12-pixel text.
constexpr int BUBBLE_MAX_CHARS = 46;

// The header's text buttons, styled as every dialog's "Close".
void flatButton(Gtk::Button& button) {
  button.get_style_context()->add_class("dialog-close");
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_valign(Gtk::ALIGN_CENTER);
}

}  // namespace

AssistantChatDialog::AssistantChatDialog(AssistantStore& assistant, CircuitStore& circuit,
                                         std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, PANEL_GAP),
      assistant_(assistant),
      circuit_(circuit),
      onClose_(std::move(close)) {
  get_style_context()->add_class("dialog-panel");
  get_style_context()->add_class("assistant-panel");
  set_size_request(ASSISTANT_PANEL_WIDTH, ASSISTANT_PANEL_HEIGHT);

  title_.get_style_context()->add_class("dialog-title");
  title_.set_xalign(0);
  flatButton(clear_);
  clear_.get_style_context()->add_class("small");
  flatButton(close_);
  clear_.signal_clicked().connect([this] { assistant_.clearChat(); });
  close_.signal_clicked().connect([this] {
    if (onClose_) onClose_();
  });
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  // pack_end fills from the right edge inwards, so Close, packed first, ends up outermost with
  // Clear to its left.
  header_.pack_end(close_, Gtk::PACK_SHRINK);
  header_.pack_end(clear_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);

  area_.get_style_context()->add_class("chat-area");
  area_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  area_.set_shadow_type(Gtk::SHADOW_NONE);
  area_.set_vexpand(true);
  conversation_.get_style_context()->add_class("chat-conversation");
  wrapLabel(empty_, "chat-note", WrapWidth::Filling);
  wrapLabel(thinking_, "chat-note", WrapWidth::Filling);
  conversation_.pack_start(empty_, Gtk::PACK_SHRINK);
  conversation_.pack_start(messages_, Gtk::PACK_SHRINK);
  conversation_.pack_start(thinking_, Gtk::PACK_SHRINK);
  area_.add(conversation_);
  // A box cannot scroll by itself, so GTK puts a viewport around it when it is added. That
  // viewport draws a frame of its own, which the scrolled window's shadow setting does not remove.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(area_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  pack_start(area_, Gtk::PACK_EXPAND_WIDGET);

  wrapLabel(error_, "chat-error", WrapWidth::Filling);
  pack_start(error_, Gtk::PACK_SHRINK);

  question_.get_style_context()->add_class("chat-field");
  question_.set_placeholder_text(CHAT_PLACEHOLDER);
  question_.get_accessible()->set_name("Question");
  question_.set_hexpand(true);
  question_.signal_changed().connect([this] { updateSend(); });
  // Enter reaches submit() even while Send is insensitive, which is why submit() checks the text
  // and the sending state again.
  question_.signal_activate().connect([this] { submit(); });
  send_.get_style_context()->add_class("toolbar-button");
  send_.get_style_context()->add_class("chat-send");
  send_.signal_clicked().connect([this] { submit(); });
  inputRow_.pack_start(question_, Gtk::PACK_EXPAND_WIDGET);
  inputRow_.pack_start(send_, Gtk::PACK_SHRINK);
  pack_start(inputRow_, Gtk::PACK_SHRINK);

  // The question field has the keyboard when the dialog opens.
  signal_map().connect([this] { question_.grab_focus(); });

  show_all_children();
  for (Gtk::Widget* shownByState :
       {static_cast<Gtk::Widget*>(&empty_), static_cast<Gtk::Widget*>(&thinking_),
        static_cast<Gtk::Widget*>(&error_)}) {
    // Has to come after show_all_children(): a widget with this flag is passed over by show_all().
    // Later calls on a parent then leave the visibility of these three to refresh().
    shownByState->set_no_show_all(true);
  }
  refresh(assistant_.getState());
  subscription_ = assistant_.subscribe(
      [this](const AssistantState& next, const AssistantState&) { refresh(next); });
}

void AssistantChatDialog::submit() {
  const std::string text = trimWhiteSpace(question_.get_text().raw());
  if (text.empty() || assistant_.getState().chatSending) return;
  // Clearing the field fires its changed signal and so runs updateSend(). The trimmed text was
  // copied beforehand and is not affected.
  question_.set_text("");
  assistant_.sendChatMessage(text, buildCircuitSummary(circuit_.getCircuit()));
}

void AssistantChatDialog::refresh(const AssistantState& state) {
  // Skips the comparison of single messages when the store changed something else, such as the
  // sending flag.
  if (state.chatMessages != shown_) showMessages(state.chatMessages);
  thinking_.set_visible(state.chatSending);
  error_.set_visible(state.chatError.has_value());
  // Without an error the label keeps its old text, which does no harm because it has just been
  // hidden.
  if (state.chatError) error_.set_text(*state.chatError);
  updateSend();
}

void AssistantChatDialog::showMessages(const ChatMessages& messages) {
  // The bubbles of the messages that are still the same stay as they are: a new message lays
  // out only its own text, however long the conversation before it.
  std::size_t kept = 0;
  // Finds the longest common start of the old and new lists. With A, B, C shown and A, B, C, D
  // arriving, `kept` is 3 and just D gets a bubble; after a clear it is 0 and all bubbles go. If B
  // alone had changed, `kept` would be 1 and C would be rebuilt as well, since new bubbles are
  // packed at the end.
  while (kept < bubbles_.size() && kept < messages->size() &&
         (*messages)[kept] == shownMessages_[kept]) {
    ++kept;
  }
  // The labels belong to `bubbles_`, not to the box, so they are taken out of the box before the
  // resize destroys them.
  for (std::size_t i = kept; i < bubbles_.size(); ++i) messages_.remove(*bubbles_[i]);
  bubbles_.resize(kept);
  // Kept the same length as `bubbles_`: the loop above uses one index for both.
  shownMessages_.resize(kept);
  shown_ = messages;
  empty_.set_visible(messages->empty());
  messages_.set_visible(!messages->empty());
  for (std::size_t i = kept; i < messages->size(); ++i) {
    const ChatMessage& message = (*messages)[i];
    const bool fromUser = message.role == USER_ROLE;
    auto bubble = std::make_unique<Gtk::Label>();
    wrapLabel(*bubble, "chat-bubble");
    bubble->get_style_context()->add_class(fromUser ? "from-user" : "from-assistant");
    bubble->set_max_width_chars(BUBBLE_MAX_CHARS);
    bubble->set_selectable(true);
    // The user's words appear as they were sent; a reply is cleaned and cut to the limit first.
    setWrappedText(
        *bubble, fromUser ? message.content : cleanServiceText(message.content, SHOWN_TEXT_LIMIT));
    bubble->set_halign(fromUser ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    messages_.pack_start(*bubble, Gtk::PACK_SHRINK);
    // Widgets start hidden in GTK 3, and showing the surrounding box does not show its children.
    bubble->show();
    bubbles_.push_back(std::move(bubble));
    shownMessages_.push_back(message);
  }
}

// Runs on each edit of the field and on each store change, because either can alter the outcome.
// The condition is the reverse of the one that makes submit() return early.
void AssistantChatDialog::updateSend() {
  send_.set_sensitive(!assistant_.getState().chatSending &&
                      !trimWhiteSpace(question_.get_text().raw()).empty());
}

}  // namespace sparkbench
