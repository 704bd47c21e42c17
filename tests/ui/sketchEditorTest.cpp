// The sketch editor inside the whole workbench: typed keys, its own undo and redo while it has
// the focus, no wrapping, and the line of the board's error marked.
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/window.h>

#include "layoutTestSupport.hpp"
#include "lib/records/valueLabels.hpp"
#include "ui/serialInputLine.hpp"
#include "ui/sketchEditor.hpp"
// After the editor, whose header includes the library's umbrella header first.
#include <gtksourceviewmm/markattributes.h>

#include "ui/workbenchLayout.hpp"

namespace sparkbench {
namespace {

class SketchEditorTest : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  // Dropping the board selects it, and the editor is looked up only after the pending events have
  // run, so the interface has caught up with the selection. GoogleTest's ASSERT macros can't be
  // used in a constructor, so the tests themselves begin by checking that the editor was found.
  SketchEditorTest() {
    window.add(layout);
    window.set_default_size(1600, 1000);
    window.show_all();
    EXPECT_TRUE(testing::pumpUntil([&] { return layout.canvas().get_mapped(); }));
    layout.canvas().dropComponent("esp32", 400, 300);
    board = *store.getState().selectedId;
    testing::pumpEvents();
    editor = testing::findNamed<SketchEditor>(layout, "sketch-box");
  }

  // A key typed on the keyboard: it reaches the window, which hands it to the focus.
  void key(guint keyval, guint modifiers = 0) { keyIn(window, keyval, modifiers); }
  void keyIn(Gtk::Window& into, guint keyval, guint modifiers = 0) {
    GdkWindow* target = into.get_window()->gobj();
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = modifiers;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    GdkDisplay* display = gdk_window_get_display(target);
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                          &count) &&
        count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
    testing::pumpEvents();
  }

  // Sends a left press and release at canvas coordinates. The root position is the window's origin
  // plus the same offset: an origin of (100, 50) and a press at (400, 300) give (500, 350).
  void pressCanvas(double x, double y) {
    GdkWindow* target = layout.canvas().get_window()->gobj();
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(target));
      event->button.send_event = TRUE;
      event->button.time = GDK_CURRENT_TIME;
      int originX = 0, originY = 0;
      gdk_window_get_origin(target, &originX, &originY);
      event->button.x = x;
      event->button.y = y;
      event->button.x_root = originX + x;
      event->button.y_root = originY + y;
      event->button.button = 1;
      GdkDisplay* display = gdk_window_get_display(target);
      gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
    testing::pumpEvents();
  }

  // Reads the sketch from the store, not from the editor, so comparing it with the buffer's text
  // shows whether the two agree.
  std::string code() const {
    for (const ComponentPtr& c : *store.getState().components) {
      if (c->id == board) return stringProperty(*c, "code", "");
    }
    return "<no board>";
  }
  // Time is a plain counter that moves on by 100 per call, so the simulation's progress doesn't
  // depend on how fast the test runs.
  void tick() {
    now += 100;
    store.tickSimulation(now);
    testing::pumpEvents();
  }

  Gtk::Window window;
  WorkbenchLayout layout{store, services, {}};
  std::string board;
  SketchEditor* editor = nullptr;
  double now = 0;
};

TEST_F(SketchEditorTest, CtrlZInTheEditorUndoesTypingNotTheCircuit) {
  ASSERT_NE(editor, nullptr);
  const std::string original = code();
  editor->view().grab_focus();
  testing::pumpEvents();
  ASSERT_EQ(window.get_focus(), &editor->view());
  // Typing at the very start makes the expected text simply "xy" followed by the original.
  editor->buffer()->place_cursor(editor->buffer()->begin());
  key(GDK_KEY_x);
  key(GDK_KEY_y);
  EXPECT_EQ(editor->buffer()->get_text(), "xy" + original);
  EXPECT_EQ(code(), "xy" + original);

  // One undo takes back both letters, since typing in a row forms a single step. The store must
  // follow the buffer.
  key(GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(editor->buffer()->get_text(), original);
  EXPECT_EQ(code(), original);
  EXPECT_EQ(store.getState().components->size(), 1u);  // the dropped board is still there

  key(GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_EQ(editor->buffer()->get_text(), "xy" + original);
  EXPECT_EQ(code(), "xy" + original);

  // The code loaded when the board was selected is not an edit: undo stops at it.
  key(GDK_KEY_z, GDK_CONTROL_MASK);
  // The first undo removes the typing; this second one has nothing left to undo and must not empty
  // the editor. The redo after it shows that the extra key press didn't lose the undone step.
  key(GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(editor->buffer()->get_text(), original);
  key(GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_EQ(code(), "xy" + original);

  // After a press on the canvas the same keys undo the circuit: the typing as one step.
  pressCanvas(400, 300);  // on the board itself, which stays selected
  ASSERT_EQ(window.get_focus(), &layout.canvas());
  // With the focus on the canvas, one undo takes back "xy" but not the drop of the board, and the
  // editor takes over the text restored in the store.
  key(GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(code(), original);
  EXPECT_EQ(editor->buffer()->get_text(), original);
  EXPECT_EQ(store.getState().components->size(), 1u);
}

// "Open editor" shows the sketch in a large window on the same text: what is typed there is in
// the inspector's editor and the store, its undo reaches back past edits made in the inspector
// before the focus left it, and the error mark shows in both.
TEST_F(SketchEditorTest, TheLargeEditorSharesTheTextTheUndoHistoryAndTheMark) {
  ASSERT_NE(editor, nullptr);
  const std::string original = code();
  editor->view().grab_focus();
  testing::pumpEvents();
  editor->buffer()->place_cursor(editor->buffer()->begin());
  key(GDK_KEY_a);
  Gtk::Button* open = testing::findButton(layout.inspector(), "Open editor");
  ASSERT_NE(open, nullptr);
  testing::clickAt(testing::centreOf(*open));  // the inspector's editor loses the focus
  ASSERT_TRUE(testing::pumpUntil([&] {
    return editor->largeEditor() && editor->largeEditor()->get_mapped() &&
           editor->largeEditor()->get_focus() == editor->largeView();
  }));
  Gtk::Window& large = *editor->largeEditor();
  EXPECT_EQ(large.get_title(), "Sketch");
  EXPECT_GT(editor->largeView()->get_allocated_width(), 600);
  EXPECT_TRUE(editor->largeView()->get_show_line_numbers());
  EXPECT_EQ(editor->largeView()->get_buffer(), editor->buffer());

  editor->buffer()->place_cursor(editor->buffer()->begin());
  keyIn(large, GDK_KEY_b);
  EXPECT_EQ(editor->buffer()->get_text(), "ba" + original);
  EXPECT_EQ(code(), "ba" + original);
  keyIn(large, GDK_KEY_z, GDK_CONTROL_MASK);
  keyIn(large, GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(editor->buffer()->get_text(), original);
  EXPECT_EQ(code(), original);
  keyIn(large, GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_EQ(code(), "a" + original);

  store.setProperty(board, "code",
                    Json(std::string("void setup() {\n  oops\n}\nvoid loop() {}\n")));
  tick();
  ASSERT_EQ(editor->markedLine(), 2);
  GSList* marks =
      gtk_source_buffer_get_source_marks_at_line(editor->buffer()->gobj(), 1, SKETCH_ERROR_MARK);
  EXPECT_NE(marks, nullptr);
  g_slist_free(marks);
  int priority = 0;
  EXPECT_TRUE(editor->largeView()->get_mark_attributes(SKETCH_ERROR_MARK, priority));
}

TEST_F(SketchEditorTest, LongLinesScrollSidewaysUnderLineNumbers) {
  ASSERT_NE(editor, nullptr);
  Gsv::View& view = editor->view();
  EXPECT_EQ(view.get_wrap_mode(), Gtk::WRAP_NONE);
  EXPECT_TRUE(view.get_show_line_numbers());
  ASSERT_TRUE(editor->buffer()->get_language());
  EXPECT_EQ(editor->buffer()->get_language()->get_id(), "cpp");
  EXPECT_TRUE(view.get_style_context()->has_class("monospace"));  // ligatures off

  const std::string longLine =
      "void setup() { Serial.println(\"a line far longer than the inspector is wide\"); }\n";
  store.setProperty(board, "code", Json(longLine + "void loop() {}\n"));
  testing::pumpEvents();
  // Two line breaks make three lines, the last one empty.
  EXPECT_EQ(editor->buffer()->get_line_count(), 3);
  // One text line is one line on screen: the sideways scroll range holds the whole line.
  Glib::RefPtr<Gtk::Adjustment> sideways = editor->get_hadjustment();
  // A text view measures its lines in idle time, so the scroll range grows only after some turns
  // of the main loop.
  ASSERT_TRUE(
      testing::pumpUntil([&] { return sideways->get_upper() > sideways->get_page_size(); }));
  Gdk::Rectangle first, second;
  view.get_iter_location(editor->buffer()->get_iter_at_line(0), first);
  view.get_iter_location(editor->buffer()->get_iter_at_line(1), second);
  // If the first line were wrapped even once, the second would start at least two line heights
  // below it: with a height of 17, that is 34 or more instead of about 17.
  EXPECT_LT(second.get_y() - first.get_y(), 2 * first.get_height());
}

TEST_F(SketchEditorTest, TheErrorLineIsMarkedAndClearsWhenMended) {
  ASSERT_NE(editor, nullptr);
  struct Case {
    const char* name;
    std::string code;
    std::optional<int> line;
  };
  const Case cases[] = {
      {"compile error", "void setup() {\n}\nint x = ;\nvoid loop() {\n}\n", 3},
      {"runtime error",
       "void setup() {\n  Serial.begin(9600);\n  Serial.println(\"before\");\n"
       "  Serial.swap();\n}\nvoid loop() {}\n",
       4},
      {"mended", "void setup() {\n}\nvoid loop() {\n}\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.setProperty(board, "code", Json(c.code));
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(editor->markedLine(), c.line);
    auto* error = testing::findNamed<Gtk::Label>(layout, "sketch-error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->get_visible(), c.line.has_value());
  }
  EXPECT_EQ(sketchErrorLine("Line 12: 'x' is not declared"), 12);
  EXPECT_EQ(sketchErrorLine("The sketch took too many steps"), std::nullopt);
  EXPECT_EQ(sketchErrorLine("Line x: ..."), std::nullopt);
}

// Keys typed into the line under the serial monitor reach the sketch when Enter is pressed.
TEST_F(SketchEditorTest, TypedSerialInputReachesTheSketch) {
  store.setProperty(board, "code",
                    Json("void setup() {}\nvoid loop() {\n  while (Serial.available() > 0) "
                         "Serial.print(Serial.read());\n}\n"));
  tick();
  auto* input = testing::findNamed<SerialInputLine>(layout, "serial-input");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->get_accessible()->get_name(), SERIAL_INPUT_NAME);
  input->grab_focus();
  testing::pumpEvents();
  ASSERT_EQ(window.get_focus(), input);
  for (guint k : {GDK_KEY_h, GDK_KEY_i}) key(k);
  EXPECT_EQ(input->get_text(), "hi");
  key(GDK_KEY_Return);
  EXPECT_EQ(input->get_text(), "");
  tick();
  tick();
  const SerialLines& lines = store.getState().esp32Serial->at(board);
  ASSERT_TRUE(lines && !lines->empty());
  EXPECT_EQ(lines->back(), "hi");
}

}  // namespace
}  // namespace sparkbench
