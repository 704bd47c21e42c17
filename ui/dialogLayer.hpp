// Where the workbench shows its dialogs: each open dialog is a layer over the whole window, a
// backdrop at 30 % black that swallows the mouse, with the dialog's panel centred on it. The
// content under it is made insensitive while a layer is up, since the backdrop does not stop
// the keyboard. Escape closes the topmost layer, as it closes any desktop dialog.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <vector>

namespace sparkbench {

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Shows the panel above everything else; the caller keeps owning it. `close` is what the
  // panel's own "Close" does; Escape calls it for the topmost panel.
  virtual void present(Gtk::Widget& panel, std::function<void()> close) = 0;
  // Shows the panel in a column beside the canvas, which stays usable: for what a learner uses
  // while building. Hosts without such a column show it as a layer.
  virtual void presentBeside(Gtk::Widget& panel, std::function<void()> close) {
    present(panel, std::move(close));
  }
  // Takes the panel off the screen again (nothing when it is not shown).
  virtual void dismiss(Gtk::Widget& panel) = 0;
};

class DialogLayer : public Gtk::Overlay, public DialogHost {
 public:
  DialogLayer() = default;
  ~DialogLayer() override;

  // The widget the layers cover; set once.
  void setContent(Gtk::Widget& content);

  void present(Gtk::Widget& panel, std::function<void()> close) override;
  void dismiss(Gtk::Widget& panel) override;
  std::size_t openCount() const { return layers_.size(); }
  // Closes the topmost layer as its "Close" would; false when none is open.
  bool closeTopmost();

 private:
  struct Layer {
    Gtk::Widget* panel;
    std::unique_ptr<Gtk::EventBox> backdrop;
    std::function<void()> close;
  };

  Gtk::Widget* content_ = nullptr;
  std::vector<Layer> layers_;
};

}  // namespace sparkbench
