// The panel of a workbench dialog: a column of a fixed width on the panel colours, never taller
// than a share of the window. Content that does not fit goes into a scrolling part of the
// column, which then gets the height that is left.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>

namespace sparkbench {

inline constexpr int DIALOG_PANEL_GAP = 12;  // 0.75 rem

class DialogPanel : public Gtk::Box {
 public:
  DialogPanel(int width, double maxWindowShare);
  ~DialogPanel() override;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  int heightLimit() const;

  int width_;
  double maxWindowShare_;
  int lastWindowHeight_ = -1;
  sigc::connection windowResized_;
  sigc::connection pendingResize_;
};

// The scrolling part of a panel: it asks for the height its content needs at the width it is
// given (wrapped text included), so a short list takes only that and a long one scrolls.
class PanelScroller : public Gtk::ScrolledWindow {
 public:
  PanelScroller();

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

// The header row a dialog starts with: its title on the left and the plain "Close" text button
// on the right, which calls `close`. The caller packs the row where it belongs.
void buildDialogHeader(Gtk::Box& header, Gtk::Label& title, Gtk::Button& closeButton,
                       std::function<void()> close);

}  // namespace sparkbench
