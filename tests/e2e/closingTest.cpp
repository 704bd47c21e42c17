// The window manager's close request ends the program, with status 0 and the work saved,
// whatever is open at the time: the workbench's dialogs, the panels beside the canvas, a save
// still waiting for its moment, with the simulation running all along.
#include <gtest/gtest.h>

#include "e2e/workbench.hpp"
#include "ui/toolbar.hpp"

namespace sparkbench::testing {
namespace {

// The dialog buttons follow Rotate, Delete, Undo and Redo; Learn and Live Narration open a
// panel beside the canvas, the others a layer over the window.
int buttonOf(ToolbarDialog dialog) {
  return 4 + static_cast<int>(dialog);
}
const ToolbarDialog LAYERS[] = {ToolbarDialog::Projects,    ToolbarDialog::Settings,
                                ToolbarDialog::Diagnostics, ToolbarDialog::Assistant,
                                ToolbarDialog::TimeTravel,  ToolbarDialog::Challenge,
                                ToolbarDialog::PhotoImport};

// A dialog layer darkens the whole canvas behind it; this corner of the canvas is empty and
// clear of the centred dialogs.
bool dimmed(const Workbench& bench) {
  const Pixel p = bench.canvasPixel(930, 620);
  return p.r < 230 && p.r == p.g && p.g == p.b;
}

bool changed(const Picture& before, const Picture& after) {
  if (before.width() != after.width() || before.height() != after.height()) return true;
  for (int y = 0; y < before.height(); y += 3) {
    for (int x = 0; x < before.width(); x += 3) {
      if (!(before.at(x, y) == after.at(x, y))) return true;
    }
  }
  return false;
}

TEST(ClosingTheWindow, EndsTheProgramWhileAGrabIsHeld) {
  // An open drop-down list holds a grab of GTK's, under which GTK's own dispatch drops a close
  // request; a part dragged from the palette and not yet dropped holds the pointer. Either shows
  // a window of its own: the list, or the part's drag icon.
  enum class Grab { DropDownList, PaletteDrag };
  for (Grab grab : {Grab::DropDownList, Grab::PaletteDrag}) {
    SCOPED_TRACE(grab == Grab::DropDownList ? "drop-down list" : "palette drag");
    TempHome home;
    seedCircuit(home, meterLoop());
    Workbench bench(home);
    ASSERT_TRUE(bench.ready()) << "the workbench did not show its canvas";
    const std::size_t shown = bench.screen().viewableWindows();
    if (grab == Grab::DropDownList) {
      ASSERT_TRUE(bench.click(bench.toolbarButton(buttonOf(ToolbarDialog::Settings))));
      ASSERT_TRUE(waitUntil([&] { return dimmed(bench); })) << "no dialog opened";
      // The simulation speed's list, a little below the centred panel's middle.
      const auto [width, height] = bench.screen().size(bench.window());
      ASSERT_TRUE(bench.click(ScreenPoint{width / 2 - 18, height / 2 + 27}));
    } else {
      const ScreenPoint from = bench.paletteTile(0), over = bench.onScreen(600, 500);
      ASSERT_TRUE(xdotool("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                          " sleep 0.1 mousedown 1 sleep 0.1 mousemove " +
                          std::to_string(from.x + 40) + " " + std::to_string(from.y + 10) +
                          " sleep 0.05 mousemove " + std::to_string(over.x) + " " +
                          std::to_string(over.y)));
    }
    ASSERT_TRUE(waitUntil([&] { return bench.screen().viewableWindows() > shown; }))
        << "neither the list nor the drag icon showed";
    bench.screen().requestClose(bench.window());
    EXPECT_EQ(bench.program().waitForExit(std::chrono::seconds(20)), 0);
    if (grab == Grab::PaletteDrag) {
      ASSERT_TRUE(xdotool("mouseup 1"));
    }
  }
}

TEST(ClosingTheWindow, EndsTheProgramAndKeepsTheWorkWhateverIsOpen) {
  enum class LeftOpen { ADialog, PanelsBeside };
  for (int run = 0; run < 4; ++run) {
    const LeftOpen leftOpen = run % 2 == 0 ? LeftOpen::ADialog : LeftOpen::PanelsBeside;
    SCOPED_TRACE("run " + std::to_string(run) +
                 (leftOpen == LeftOpen::ADialog ? ", a dialog open" : ", panels beside open"));
    TempHome home;
    seedCircuit(home, meterLoop());
    Workbench bench(home);
    ASSERT_TRUE(bench.ready()) << "the workbench did not show its canvas";
    ASSERT_EQ(bench.toolbarButtonCount(), 13u);

    // Every dialog opened and closed again, the live loop ticking meanwhile.
    for (ToolbarDialog dialog : LAYERS) {
      SCOPED_TRACE("toolbar button " + std::to_string(buttonOf(dialog)));
      ASSERT_TRUE(bench.click(bench.toolbarButton(buttonOf(dialog))));
      ASSERT_TRUE(waitUntil([&] { return dimmed(bench); })) << "no dialog opened";
      ASSERT_TRUE(bench.key("Escape"));
      ASSERT_TRUE(waitUntil([&] { return !dimmed(bench); })) << "the dialog did not close";
    }

    // The ammeter moved, and at once the last things opened: the move waits to be saved.
    ASSERT_TRUE(bench.drag(bench.onScreen(200, 260), bench.onScreen(280, 420)));
    if (leftOpen == LeftOpen::ADialog) {
      ASSERT_TRUE(bench.click(bench.toolbarButton(buttonOf(LAYERS[run / 2 % std::size(LAYERS)]))));
      ASSERT_TRUE(waitUntil([&] { return dimmed(bench); })) << "no dialog opened";
    } else {
      for (ToolbarDialog beside : {ToolbarDialog::Learn, ToolbarDialog::Narration}) {
        const Picture before = bench.picture();
        ASSERT_TRUE(bench.click(bench.toolbarButton(buttonOf(beside))));
        ASSERT_TRUE(waitUntil([&] { return changed(before, bench.picture()); }))
            << "the panel did not open";
      }
    }
    bench.screen().requestClose(bench.window());
    EXPECT_EQ(bench.program().waitForExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(bench.program().errors().find("CRITICAL"), std::string::npos);
    const Json stored = bench.storedCircuit();
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.at("components").size(), 4u);
    EXPECT_EQ(stored.at("wires").size(), 4u);
    EXPECT_EQ(stored.at("components")[3].at("x"), 280) << "the move was not saved";
    EXPECT_EQ(stored.at("components")[3].at("y"), 440);
  }
}

}  // namespace
}  // namespace sparkbench::testing
