/*
 * Shows one feature's slice of the assistant store as a button, an error line and a scrolling
 * answer. Control runs in a circle: a press calls `ask_`, whatever that changes in the store comes
 * back through the subscription, and refresh() redraws from the fields that `select_` picks out.
 * The section itself writes nothing to the store.
 */
#include "assistant/answerSection.hpp"

#include "assistant/client/serviceText.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {

AnswerSection::AnswerSection(AssistantStore& assistant, const AnswerSectionLook& look,
                             Select select, std::function<void()> ask)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, look.gap),
      assistant_(assistant),
      buttonText_(look.buttonText),
      busyText_(look.busyText),
      select_(std::move(select)),
      ask_(std::move(ask)),
      button_(look.buttonText) {
  for (const char* cssClass : look.buttonClasses) button_.get_style_context()->add_class(cssClass);
  button_.set_halign(Gtk::ALIGN_START);
  button_.signal_clicked().connect([this] {
    // The store is read at the moment of the press, so a press while an answer is awaited is
    // dropped here too, whatever the button looks like.
    if (select_(assistant_.getState()).loading || !ask_) return;
    ask_();
  });
  pack_start(button_, Gtk::PACK_SHRINK);

  pack_start(wrapLabel(error_, look.errorClass, WrapWidth::Column), Gtk::PACK_SHRINK);

  box_.get_style_context()->add_class(look.boxClass);
  box_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  box_.set_shadow_type(Gtk::SHADOW_NONE);
  box_.set_max_content_height(look.maxHeight);
  box_.set_propagate_natural_height(true);
  wrapLabel(text_, look.textClass);
  text_.set_yalign(0);
  text_.set_max_width_chars(look.widthChars);
  text_.set_selectable(true);
  box_.add(text_);
  pack_start(box_, Gtk::PACK_SHRINK);

  show_all_children();
  // Set after show_all_children(), which would otherwise skip the box and leave the answer label
  // inside it hidden. From here on a parent's show_all() cannot reveal either part against the
  // state.
  error_.set_no_show_all(true);
  box_.set_no_show_all(true);
  refresh(assistant_.getState());
  subscription_ = assistant_.subscribe(
      [this](const AssistantState& next, const AssistantState&) { refresh(next); });
}

void AnswerSection::refresh(const AssistantState& state) {
  // `select_` has to set both pointers: they default to null and are dereferenced below.
  const AnswerFields fields = select_(state);
  button_.set_label(fields.loading ? busyText_ : buttonText_);
  button_.set_sensitive(!fields.loading);
  const std::optional<std::string>& error = *fields.error;
  const std::optional<std::string>& answer = *fields.answer;
  if (error != shownError_) {
    shownError_ = error;
    error_.set_text(error.value_or(""));
  }
  if (answer != shownAnswer_) {
    shownAnswer_ = answer;
    setWrappedText(text_, cleanServiceText(answer.value_or(""), SHOWN_TEXT_LIMIT));
  }
  error_.set_visible(error.has_value());
  box_.set_visible(answer.has_value());
}

}  // namespace sparkbench
