// The diagnostics dialog in the workbench: opened from the toolbar, showing the live circuit's
// findings in their severity's colours, following edits while open, closing only with "Close",
// and staying within the window however long its list gets.
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/window.h>

#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "layoutTestSupport.hpp"
#include "ui/diagnosticsDialog.hpp"
#include "ui/theme.hpp"

namespace sparkbench {
namespace {

using testing::findButton;
using testing::findLabel;
using testing::pumpEvents;

const std::string LED_WARNING =
    "⚠ LED has no current-limiting resistor directly in series with it -- this usually draws "
    "excessive current.";

class DiagnosticsDialogTest : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  DiagnosticsDialogTest() {
    installStyleSheet();
    applyTheme("light");
    window = std::make_unique<MainWindow>(store, services, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK));
    window->show();
    EXPECT_TRUE(testing::pumpUntil([&] { return layout().get_allocated_height() == 800; }));
    // The tests tick the simulation themselves; the live timer would solve in between on a
    // slow machine.
    layout().canvas().simulationTimer().setPaused(true);
  }

  WorkbenchLayout& layout() { return window->workbench(); }

  DiagnosticsDialog* open() {
    Gtk::Button* button = findButton(layout().toolbar(), "Diagnostics");
    if (!button) return nullptr;
    button->clicked();
    pumpEvents();
    return findDialog();
  }

  DiagnosticsDialog* findDialog() {
    for (Gtk::Widget* widget : testing::descendants(layout())) {
      if (auto* dialog = dynamic_cast<DiagnosticsDialog*>(widget)) return dialog;
    }
    return nullptr;
  }

  // The texts of the dialog's finding boxes, or the empty-list text.
  std::vector<std::string> shownTexts(DiagnosticsDialog& dialog) {
    std::vector<std::string> texts = testing::visibleTexts(dialog);
    texts.erase(texts.begin(), texts.begin() + 2);  // the title and the Close button's label
    // The window puts the assistant's "Explain with AI" footer under the list.
    if (!texts.empty() && texts.back() == "Explain with AI") texts.pop_back();
    return texts;
  }

  const std::string& terminal(const std::string& id, std::size_t index) {
    for (const auto& component : *store.getState().components) {
      if (component->id == id) return component->terminals.at(index).id;
    }
    throw std::out_of_range(id);
  }

  std::unique_ptr<MainWindow> window;
};

TEST_F(DiagnosticsDialogTest, ShowsTheLiveFindingsAndFollowsANewWire) {
  DiagnosticsDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(layout().toolbar().isDialogOpen(ToolbarDialog::Diagnostics));
  EXPECT_EQ(shownTexts(*dialog), std::vector<std::string>{NO_FINDINGS_TEXT});
  PanelScroller* scroller = nullptr;
  for (Gtk::Widget* widget : testing::descendants(*dialog)) {
    if (!scroller) scroller = dynamic_cast<PanelScroller*>(widget);
  }
  ASSERT_NE(scroller, nullptr);
  // The short text leaves no empty space under it.
  Gtk::Label* empty = findLabel(*dialog, NO_FINDINGS_TEXT);
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(testing::pumpUntil([&] { return empty->get_allocated_height() > 1; }));
  EXPECT_EQ(scroller->get_allocated_height(), empty->get_allocated_height());

  // A battery, a resistor hanging from its plus end and an LED back to its minus end.
  const std::string battery = store.addComponent("battery", 200, 200);
  const std::string resistor = store.addComponent("resistor", 320, 200);
  const std::string led = store.addComponent("led", 440, 200);
  store.addWire(terminal(battery, 1), terminal(resistor, 0));
  store.addWire(terminal(led, 1), terminal(battery, 0));
  store.tickSimulation(0);
  pumpEvents();
  const std::vector<std::string> unfinished = {
      "⛔ Singular matrix — check for floating nodes or short circuits.",
      "⚠ Resistor has an unconnected terminal (one lead not wired).",
      "⚠ LED has an unconnected terminal (one lead not wired).",
      LED_WARNING,
  };
  EXPECT_EQ(shownTexts(*dialog), unfinished);
  // A short list is shown whole, its wrapped lines included, without scrolling.
  ASSERT_TRUE(testing::pumpUntil([&] {
    auto adjustment = scroller->get_vadjustment();
    return adjustment->get_page_size() > 0 &&
           adjustment->get_upper() <= adjustment->get_page_size();
  }));

  Gtk::Label* warning = findLabel(*dialog, LED_WARNING);
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->get_style_context()->has_class("finding-warning"));
  const Gdk::RGBA text = warning->get_style_context()->get_color(warning->get_state_flags());
  EXPECT_EQ(text, Gdk::RGBA(SEVERITY_STYLES.at("warning").text));

  // Wiring the resistor into the LED's free lead finishes the loop while the dialog stays open.
  // The wiring findings go at once; the solver's error with the next tick's solve.
  store.addWire(terminal(resistor, 1), terminal(led, 0));
  pumpEvents();
  EXPECT_EQ(shownTexts(*dialog), std::vector<std::string>{unfinished.front()});
  store.tickSimulation(100);
  pumpEvents();
  EXPECT_EQ(shownTexts(*dialog), std::vector<std::string>{NO_FINDINGS_TEXT});
  EXPECT_EQ(findDialog(), dialog);
}

TEST_F(DiagnosticsDialogTest, IgnoresTheBackdropAndClosesWithCloseOrEscape) {
  store.addComponent("battery", 200, 200);
  DiagnosticsDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(shownTexts(*dialog),
            std::vector<std::string>{"ℹ Battery isn't wired to anything yet."});

  // A click on the backdrop beside the panel leaves it open.
  Gtk::Widget* backdrop = dialog->get_parent();
  ASSERT_NE(backdrop, nullptr);
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.window = GDK_WINDOW(g_object_ref(backdrop->get_window()->gobj()));
  press->button.button = 1;
  press->button.x = 10;
  press->button.y = 10;
  gdk_event_set_device(press, gdk_seat_get_pointer(gdk_display_get_default_seat(
                                  gdk_window_get_display(press->button.window))));
  gtk_widget_event(backdrop->gobj(), press);
  gdk_event_free(press);
  pumpEvents();
  EXPECT_TRUE(layout().toolbar().isDialogOpen(ToolbarDialog::Diagnostics));
  EXPECT_FALSE(layout().toolbar().is_sensitive());

  dialog->closeButton().clicked();
  pumpEvents();
  EXPECT_FALSE(layout().toolbar().isDialogOpen(ToolbarDialog::Diagnostics));
  EXPECT_EQ(layout().openCount(), 0u);
  EXPECT_EQ(findDialog(), nullptr);
  EXPECT_TRUE(layout().toolbar().is_sensitive());

  // Escape closes it as well, and the focus returns to its toolbar button.
  ASSERT_NE(open(), nullptr);
  GdkEvent* escape = gdk_event_new(GDK_KEY_PRESS);
  escape->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
  escape->key.keyval = GDK_KEY_Escape;
  gdk_event_set_device(escape, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                   gdk_window_get_display(escape->key.window))));
  gtk_widget_event(GTK_WIDGET(window->gobj()), escape);
  gdk_event_free(escape);
  pumpEvents();
  EXPECT_FALSE(layout().toolbar().isDialogOpen(ToolbarDialog::Diagnostics));
  EXPECT_EQ(layout().openCount(), 0u);
  EXPECT_TRUE(layout().toolbar().is_sensitive());
  EXPECT_EQ(window->get_focus(), layout().toolbar().dialogButton(ToolbarDialog::Diagnostics));
}

TEST_F(DiagnosticsDialogTest, KeepsItsWidthAndStaysWithinTheWindowWhenTheListIsLong) {
  for (int i = 0; i < 40; ++i)
    store.addComponent("resistor", 80 + 80 * (i % 10), 80 + 80 * (i / 10));
  DiagnosticsDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->get_allocated_height() > 1; }));
  pumpEvents();
  // No power source and 40 unwired resistors, after the solver's error when it has solved.
  EXPECT_GE(dialog->findings().size(), 41u);
  EXPECT_EQ(dialog->get_allocated_width(), DIAGNOSTICS_DIALOG_WIDTH);
  EXPECT_LE(dialog->get_allocated_height(), 640);
  EXPECT_GT(dialog->get_allocated_height(), 400);

  // A smaller window measures the panel again.
  window->resize(1280, 600);
  ASSERT_TRUE(testing::pumpUntil([&] { return layout().get_allocated_height() == 600; }));
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->get_allocated_height() <= 480; }));
}

TEST_F(DiagnosticsDialogTest, FooterShowsBehindItsLineOnlyOnceGiven) {
  DiagnosticsDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(findButton(*dialog, "Explain"), nullptr);
  dialog->setFooter(std::make_unique<Gtk::Button>("Explain"));
  pumpEvents();
  Gtk::Button* footer = findButton(*dialog, "Explain");
  ASSERT_NE(footer, nullptr);
  EXPECT_TRUE(footer->get_parent()->get_style_context()->has_class("dialog-footer"));
}

}  // namespace
}  // namespace sparkbench
