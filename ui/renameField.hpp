// The text field that takes the place of a name while it is renamed (a circuit tab, a project
// row). Enter takes the focus away; losing the focus ends the rename and hands on the trimmed
// text, unless it is blank. There is no cancel key.
#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/gesturemultipress.h>

#include <functional>
#include <optional>
#include <string>

namespace sparkbench {

// The text without white space around it, or nothing when no other character is left.
std::optional<std::string> trimmedName(const std::string& text);

class RenameField : public Gtk::Entry {
 public:
  // Called once per rename with the trimmed text, or nothing for a blank one.
  using Finished = std::function<void(std::optional<std::string> name)>;

  RenameField();
  ~RenameField() override;
  RenameField(const RenameField&) = delete;
  RenameField& operator=(const RenameField&) = delete;

  // Shows the field with `text`, focused; `finished` runs when it loses the focus.
  void begin(const std::string& text, Finished finished);
  bool renaming() const { return static_cast<bool>(finished_); }
  // Ends the rename without a result, for a view that is going away.
  void abandon();

 protected:
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_activate() override;

 private:
  void watchClicksElsewhere();
  void stopWatchingClicks();

  Finished finished_;
  // On the window while renaming: a press anywhere outside the field ends the rename, also on
  // the many places (canvas, panels) that take no keyboard focus themselves.
  Glib::RefPtr<Gtk::GestureMultiPress> clicksElsewhere_;
};

}  // namespace sparkbench
