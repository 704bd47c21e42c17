// End to end with real X input: a palette-like tile dragged onto the canvas with xdotool.
#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/ui/canvasHarness.hpp"

namespace sparkbench {
namespace {

struct RootPoint {
  int x = 0;
  int y = 0;
};

// Turns a widget-local point into the screen coordinates that xdotool expects. The widget must be
// realized, as its GdkWindow is used unchecked.
RootPoint rootOf(Gtk::Widget& widget, int x, int y) {
  int originX = 0, originY = 0;
  widget.get_window()->get_origin(originX, originY);
  const Gtk::Allocation a = widget.get_allocation();
  // Widgets without a window of their own are placed inside their parent's window.
  if (!widget.get_has_window()) {
    originX += a.get_x();
    originY += a.get_y();
  }
  return RootPoint{originX + x, originY + y};
}

TEST(CanvasDragAndDrop, ATileDraggedOntoTheCanvasCreatesThePart) {
  ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed for this test";

  testing::FakePlatform platform;
  CircuitStore store{platform.platform()};
  Gtk::Window window;
  Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::EventBox tile;
  Gtk::Label tileLabel{"Battery"};
  GtkMonotonicClock monotonicClock;
  CircuitCanvas canvas{store, monotonicClock};
  tile.add(tileLabel);
  tile.set_size_request(120, 60);
  // Without this the row would stretch the tile to the canvas's height, and (60, 30) would no
  // longer be near its middle.
  tile.set_valign(Gtk::ALIGN_START);
  tile.drag_source_set({Gtk::TargetEntry(COMPONENT_DRAG_TYPE, Gtk::TARGET_SAME_APP)},
                       Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
  tile.signal_drag_data_get().connect(
      [](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
        // 8 is the number of bits per unit and 7 the length of "battery" without its terminating
        // zero.
        data.set(COMPONENT_DRAG_TYPE, 8, reinterpret_cast<const guint8*>("battery"), 7);
      });
  row.pack_start(tile, Gtk::PACK_SHRINK);
  row.pack_start(canvas, Gtk::PACK_SHRINK);
  window.add(row);
  window.show_all();
  ASSERT_TRUE(testing::pumpUntil([&] { return canvas.get_mapped() && tile.get_mapped(); }));
  testing::pumpFor(300);

  const RootPoint from = rootOf(tile, 60, 30);
  const RootPoint to = rootOf(canvas, 213, 97);
  std::ostringstream script;
  script << "xdotool mousemove " << from.x << ' ' << from.y << " sleep 0.1 mousedown 1 sleep 0.05";
  // GTK begins a drag only once the pointer has moved past a threshold with the button down, so
  // the way is split into small moves. Step 8 lands exactly on the target despite the integer
  // division.
  for (int step = 1; step <= 8; ++step) {
    script << " mousemove " << from.x + (to.x - from.x) * step / 8 << ' '
           << from.y + (to.y - from.y) * step / 8 << " sleep 0.02";
  }
  script << " mousemove " << to.x << ' ' << to.y << " sleep 0.05 mouseup 1";
  int exitCode = -1;
  // std::system blocks until xdotool is done, while the main thread must keep running the GTK loop
  // to handle the input; hence the second thread.
  std::thread input([&] { exitCode = std::system(script.str().c_str()); });
  const bool dropped =
      testing::pumpUntil([&] { return !store.getState().components->empty(); }, 30000);
  // Join before the first ASSERT that may return: destroying a joinable thread terminates the
  // program, and exitCode may be read only after the thread has ended.
  input.join();
  testing::pumpFor(100);

  ASSERT_EQ(exitCode, 0);
  ASSERT_TRUE(dropped);
  ASSERT_EQ(store.getState().components->size(), 1u);
  const ComponentPtr& part = store.getState().components->front();
  EXPECT_EQ(part->type, "battery");
  // The drop at (213, 97) snaps to the 40 px grid: 213 / 40 is about 5.3, giving 200, and 97 / 40
  // about 2.4, giving 80.
  EXPECT_EQ(part->x, 200);
  EXPECT_EQ(part->y, 80);
  EXPECT_EQ(store.getState().selectedId, part->id);
  // The drag from outside left no part grabbed on the canvas.
  EXPECT_EQ(canvas.draggedId(), std::nullopt);
}

}  // namespace
}  // namespace sparkbench
