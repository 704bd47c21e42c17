#include "ui/dialogLayer.hpp"

#include <algorithm>

namespace sparkbench {

// Kept as a plain pointer that present and dismiss use later, so the content must outlive any open
// layer.
void DialogLayer::setContent(Gtk::Widget& content) {
  content_ = &content;
  add(content);
}

DialogLayer::~DialogLayer() {
  // The panels belong to their openers; only unparent them here.
  while (!layers_.empty()) dismiss(*layers_.back().panel);
}

void DialogLayer::present(Gtk::Widget& panel, std::function<void()> close) {
  auto backdrop = std::make_unique<Gtk::EventBox>();
  backdrop->get_style_context()->add_class("modal-backdrop");
  backdrop->set_above_child(false);
  // Clicks on the backdrop go nowhere: a dialog closes only through its own button.
  backdrop->signal_button_press_event().connect([](GdkEventButton*) { return true; }, false);
  backdrop->signal_button_release_event().connect([](GdkEventButton*) { return true; }, false);
  panel.set_halign(Gtk::ALIGN_CENTER);
  panel.set_valign(Gtk::ALIGN_CENTER);
  backdrop->add(panel);
  add_overlay(*backdrop);
  backdrop->show_all();
  if (content_) content_->set_sensitive(false);
  layers_.push_back({&panel, std::move(backdrop), std::move(close)});
  panel.child_focus(Gtk::DIR_TAB_FORWARD);
}

void DialogLayer::dismiss(Gtk::Widget& panel) {
  auto it = std::find_if(layers_.begin(), layers_.end(),
                         [&](const Layer& layer) { return layer.panel == &panel; });
  if (it == layers_.end()) return;
  // The panel must leave the backdrop before erase destroys it, since its opener still owns the
  // panel.
  it->backdrop->remove();
  Gtk::Container::remove(*it->backdrop);
  layers_.erase(it);
  // With two dialogs open, closing one keeps the content disabled.
  if (layers_.empty() && content_) content_->set_sensitive(true);
}

}  // namespace sparkbench

namespace sparkbench {

bool DialogLayer::closeTopmost() {
  if (layers_.empty()) return false;
  Layer& top = layers_.back();
  Gtk::Widget* panel = top.panel;
  // The opener's close takes the layer down; one without a close is taken down here.
  if (std::function<void()> close = top.close) close();
  dismiss(*panel);
  return true;
}

}  // namespace sparkbench
