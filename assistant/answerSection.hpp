// A button that asks the assistant, with the last failure and the last answer below it: the
// shape shared by "Explain with AI" in the diagnostics dialog and "Review with AI" in a board's
// part of the inspector. Both keep their state in the assistant store, so the section shows
// whatever the store holds when it is built and follows it from then on.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "assistant/client/assistantStore.hpp"

namespace sparkbench {

// How one feature's section looks.
struct AnswerSectionLook {
  const char* buttonText;
  const char* busyText;  // the button's text while the answer is awaited
  std::initializer_list<const char*> buttonClasses;
  const char* errorClass;
  const char* boxClass;
  const char* textClass;
  int gap;         // between the button, the error and the answer
  int maxHeight;   // of the answer's box; a longer answer scrolls inside it
  int widthChars;  // the answer's natural width, about the width it gets where it is shown
};

// One feature's fields of the assistant store.
struct AnswerFields {
  bool loading = false;
  const std::optional<std::string>* error = nullptr;
  const std::optional<std::string>* answer = nullptr;
};

class AnswerSection : public Gtk::Box {
 public:
  using Select = std::function<AnswerFields(const AssistantState&)>;

  // `ask` runs when the button is pressed while no answer is awaited.
  AnswerSection(AssistantStore& assistant, const AnswerSectionLook& look, Select select,
                std::function<void()> ask);

  Gtk::Button& button() { return button_; }
  Gtk::Label& errorText() { return error_; }
  Gtk::ScrolledWindow& answerBox() { return box_; }
  Gtk::Label& answerText() { return text_; }

 private:
  void refresh(const AssistantState& state);

  AssistantStore& assistant_;
  const char* buttonText_;
  const char* busyText_;
  Select select_;
  std::function<void()> ask_;
  // What the labels show, so that a change elsewhere in the store lays nothing out again.
  std::optional<std::string> shownError_;
  std::optional<std::string> shownAnswer_;
  Gtk::Button button_;
  Gtk::Label error_;
  Gtk::ScrolledWindow box_;
  Gtk::Label text_;
  Subscription subscription_;
};

}  // namespace sparkbench
