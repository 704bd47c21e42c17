// The real main window against the project's development service, driven with the real pointer
// and keyboard (xdotool): what every assistant window test starts from. The window's monotonic
// clock is set by hand, so request spacing can be stepped through.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <memory>
#include <string>

#include "devService.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "support/fakePlatform.hpp"
#include "ui/layoutTestSupport.hpp"

namespace sparkbench::testing {

inline constexpr const char* SAMPLE = "[Sample answer from the Sparkbench development service";

template <class W>
W* findFirst(Gtk::Widget& root) {
  for (Gtk::Widget* widget : descendants(root)) {
    if (auto* found = dynamic_cast<W*>(widget)) return found;
  }
  return nullptr;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class AssistantWindowFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = new test::DevService; }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(service->running()) << "the development service did not start on port 3000";
    ASSERT_TRUE(service->control("/dev/reset", Json::object()));
    installStyleSheet();
    applyTheme("light");
  }
  void TearDown() override {
    if (window) window->hide();
    window.reset();
    pumpFor(20);
  }

  void open(const std::string& baseUrl = test::DEV_SERVICE_URL) {
    window = std::make_unique<MainWindow>(fixture.store, services, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK), baseUrl);
    window->show();
    ASSERT_TRUE(pumpUntil([&] {
      return window->get_mapped() && window->workbench().toolbar().get_allocated_width() > 1;
    }));
    pumpFor(50);
  }

  // Moves the pointer to the middle of the widget and clicks, as a hand would.
  void click(Gtk::Widget& widget) {
    ASSERT_TRUE(pumpUntil([&] { return widget.get_mapped(); }));
    pumpFor(50);  // a widget just shown is placed at the next layout pass
    clickAt(centreOf(widget));
    pumpFor(50);
  }

  void type(Gtk::Entry& field, const std::string& text) {
    click(field);
    runXdotool({"type", "--delay", "5", text});
    ASSERT_TRUE(pumpUntil([&] { return field.get_text() == text; }));
  }

  void pressReturn() {
    runXdotool({"key", "Return"});
    pumpFor(50);
  }

  // Clicks the toolbar button that opens the dialog and waits until it is laid out.
  template <class Dialog>
  Dialog& openDialog(ToolbarDialog which, const std::string& label) {
    Gtk::Button* button = window->workbench().toolbar().dialogButton(which);
    EXPECT_NE(button, nullptr);
    EXPECT_EQ(button->get_label(), label);
    click(*button);
    EXPECT_TRUE(pumpUntil([&] {
      auto* dialog = findFirst<Dialog>(window->workbench());
      return dialog && dialog->get_mapped() && dialog->get_allocated_width() > 1;
    }));
    return *findFirst<Dialog>(window->workbench());
  }

  template <class Dialog>
  void closeDialog(Gtk::Button& close) {
    click(close);
    ASSERT_TRUE(pumpUntil([&] { return findFirst<Dialog>(window->workbench()) == nullptr; }));
  }

  inline static test::DevService* service = nullptr;
  StoreFixture fixture;
  ScriptedConfirmation confirmation;
  NoFiles files;
  ManualMonotonicClock monotonicClock;
  CurlRequestBridge bridge{UrlAllowList("https://assistant.sparkbench.app")};
  WorkbenchServices services{fixture.platform.storage,
                             fixture.platform.time,
                             fixture.platform.time,
                             monotonicClock,
                             files,
                             files,
                             confirmation,
                             bridge};
  std::unique_ptr<MainWindow> window;
};

}  // namespace sparkbench::testing
