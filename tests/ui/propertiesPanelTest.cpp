// The inspector on real widgets: which editors each part type gets, the number fields and their
// undo steps, presets, the colour menu, Toggle and the sketch editor.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "layoutTestSupport.hpp"
#include "lib/records/catalogue.hpp"
#include "lib/records/valueLabels.hpp"
#include "lib/simulation/meterReading.hpp"
#include "ui/propertiesFields.hpp"
#include "ui/propertiesPanel.hpp"
#include "ui/serialMonitor.hpp"

namespace sparkbench {
namespace {

using testing::findButton;
using testing::findLabel;
using testing::findNamed;
using testing::pumpEvents;

// Drives the inspector inside a real GTK window and checks both directions: an edit in a widget
// must reach the store as a single undo step, and a change in the store must show in the widgets.
// Tests add a part, type, click or send events, then read the part back from the store and compare
// it with the labels, the field text and the length of the undo list. A derived fixture adds
// wiring and a hand-stepped clock, so that meter readings, warnings and serial output can be
// checked tick by tick. The panel shares the fixture's store, so nothing has to be passed between
// them.
class PropertiesPanelTest : public ::testing::Test, public testing::StoreFixture {
 protected:
  PropertiesPanelTest() {
    box.pack_start(panel, Gtk::PACK_EXPAND_WIDGET);
    box.pack_start(elsewhere, Gtk::PACK_SHRINK);
    window.add(box);
    // The events are pumped once the window is shown, so the tests start with the panel already on
    // screen and its first round of events handled.
    window.set_default_size(224, 800);
    window.show_all();
    pumpEvents();
  }

  // Searches the store's present component list on each call, so a test sees the part as it is
  // after its latest edit. An unknown id gives null, and callers dereference the result directly,
  // so they must pass the id of a part that still exists.
  ComponentPtr component(const std::string& id) const {
    for (const ComponentPtr& c : *store.getState().components) {
      if (c->id == id) return c;
    }
    return nullptr;
  }
  // Tests compare this count with one taken just before the edit, because adding parts and other
  // setup may have put steps on the list already.
  std::size_t undoSteps() const { return store.getState().past->size(); }

  // Types the text at the end of the entry, one character at a time, as a keyboard would.
  static void typeInto(Gtk::Entry& entry, const std::string& text) {
    // Puts the focus in the field first, so the typing counts as an edit by the user that a later
    // focus-out can end.
    entry.grab_focus();
    for (char c : text) {
      // The position is read again for each character because the text grows, and insert_text also
      // moves it forward. The length passed is one byte, so the text has to be plain ASCII; a
      // character such as the ohm sign would be cut into invalid pieces.
      int position = entry.get_text_length();
      entry.insert_text(std::string(1, c), 1, position);
    }
  }

  Gtk::Window window;
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 0};
  PropertiesPanel panel{store};
  Gtk::Entry elsewhere;  // where the focus goes when the user leaves a field
};

TEST_F(PropertiesPanelTest, ShowsThePromptWithoutASelection) {
  EXPECT_NE(findLabel(panel, "Properties"), nullptr);
  EXPECT_NE(findLabel(panel, "Select a component to edit its values."), nullptr);

  // No selectComponent call follows: adding a part also selects it, and the other tests rely on
  // this to bring up the editors of the part they have just added.
  std::string id = store.addComponent("battery", 200, 200);
  EXPECT_EQ(findLabel(panel, "Select a component to edit its values."), nullptr);
  EXPECT_NE(findLabel(panel, "Battery"), nullptr);

  // An id that matches no part must look the same as no selection, rather than leave the battery's
  // editors on view.
  store.selectComponent(std::string("no-such-part"));
  EXPECT_NE(findLabel(panel, "Select a component to edit its values."), nullptr);
  EXPECT_EQ(findLabel(panel, "Battery"), nullptr);
  store.selectComponent(id);
  // Deleting the part while it is selected must bring the prompt back without a separate deselect.
  store.deleteComponent(id);
  EXPECT_NE(findLabel(panel, "Select a component to edit its values."), nullptr);
}

TEST_F(PropertiesPanelTest, ASelectedWireNamesTheTwoTerminalsItJoins) {
  const std::string battery = store.addComponent("battery", 200, 200);
  const std::string first = store.addComponent("resistor", 400, 200);
  const std::string second = store.addComponent("resistor", 600, 200);
  const std::string board = store.addComponent("esp32", 400, 400);
  // The terminal indexes decide the names expected below: index 1 of the battery is its +, and
  // index 0 of the resistor is its −. This wire goes to the second resistor so that the number in
  // "Resistor 2" is tested and not just the type name.
  store.addWire(component(battery)->terminals[1].id, component(second)->terminals[0].id);
  store.addWire(component(board)->terminals[2].id, component(first)->terminals[1].id);
  store.selectWire((*store.getState().wires)[0]->id);
  pumpEvents();
  // Only the resistors carry a number, as there are two of them; the single battery and the single
  // board are named by their title alone.
  EXPECT_EQ(testing::visibleTexts(panel),
            (std::vector<std::string>{"Properties", "Wire", "From \u2014 Battery +",
                                      "To \u2014 Resistor 2 \u2212"}));
  store.selectWire((*store.getState().wires)[1]->id);
  pumpEvents();
  EXPECT_EQ(
      testing::visibleTexts(panel),
      (std::vector<std::string>{"Properties", "Wire", "From \u2014 ESP32 (Arduino-compatible) D2",
                                "To \u2014 Resistor 1 +"}));
  store.selectComponent(std::nullopt);
  pumpEvents();
  EXPECT_NE(findLabel(panel, "Select a component to edit its values."), nullptr);
}

TEST_F(PropertiesPanelTest, EachTypeGetsItsEditorGroups) {
  // One row per part type. A null caption means that the panel shows nothing below the title.
  struct Case {
    const char* type;
    const char* title;
    std::vector<std::string> editors;  // widget names of the editors shown
    const char* caption;               // the first label of its first group, if any
  };
  // Every row is checked against this whole list, so an editor that turns up on the wrong part
  // type fails as surely as one that is missing. The name of a new editor has to be added here to
  // be covered.
  const std::vector<std::string> all = {"resistance-field", "voltage-field",   "current-field",
                                        "distance-field",   "color-menu",      "sketch-editor",
                                        "toggle-button",    "resistor-presets"};
  // The captions also pin the value a new part starts with, such as 220 Ω for a resistor, so a
  // changed default in the catalogue shows up here.
  const Case cases[] = {
      {"resistor",
       "Resistor",
       {"resistance-field", "resistor-presets"},
       "Resistance \u2014 220 \u03a9"},
      {"motor",
       "DC Motor",
       {"resistance-field", "resistor-presets"},
       "Resistance \u2014 20 \u03a9"},
      // Meters read instead: their resistance is the model's, not a value to choose.
      {"ammeter", "Ammeter", {}, "Reading \u2014 \u2014"},
      {"voltmeter", "Voltmeter", {}, "Reading \u2014 \u2014"},
      {"battery", "Battery", {"voltage-field"}, "Voltage \u2014 5 V"},
      {"solarcell", "Solar Cell", {"voltage-field"}, "Voltage \u2014 0.5 V"},
      {"diode", "Diode", {"voltage-field"}, "Voltage \u2014 0.7 V"},
      {"zener", "Zener Diode", {"voltage-field"}, "Voltage \u2014 5.1 V"},
      {"schottky", "Schottky Diode", {"voltage-field"}, "Voltage \u2014 0.3 V"},
      {"currentsource", "Current Source", {"current-field"}, "Current \u2014 10 mA"},
      {"ultrasonic", "Ultrasonic Distance Sensor", {"distance-field"}, "Simulated Distance (cm)"},
      {"led", "LED", {"color-menu"}, "Color"},
      {"esp32", "ESP32 (Arduino-compatible)", {"sketch-editor"}, "Sketch (C++)"},
      {"pushbutton", "Pushbutton", {"toggle-button"}, "State \u2014 open"},
      {"fuse", "Fuse", {"toggle-button"}, "State \u2014 intact"},
      {"breaker", "Circuit Breaker", {"toggle-button"}, "State \u2014 closed"},
      {"oled96", "0.96\" OLED Display", {}, nullptr},
      {"rgbled", "RGB LED", {}, nullptr},
      {"jumper", "Jumper", {}, nullptr},
      {"ground", "Ground", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The parts of earlier rows stay in the store; the new one becomes the selection, so the panel
    // has to swap the previous type's editors for its own.
    store.addComponent(c.type, 400, 200);
    pumpEvents();
    // The texts come in display order: the panel heading, the title of the part, then the caption
    // of the first group. The size checks before each index keep a short list from being read past
    // its end.
    std::vector<std::string> texts = testing::visibleTexts(panel);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Properties");
    EXPECT_EQ(texts[1], c.title);
    if (c.caption) {
      ASSERT_GE(texts.size(), 3u);
      EXPECT_EQ(texts[2], c.caption);
    } else {
      EXPECT_EQ(texts.size(), 2u);
    }
    for (const std::string& name : all) {
      const bool wanted = std::find(c.editors.begin(), c.editors.end(), name) != c.editors.end();
      Gtk::Widget* editor = findNamed(panel, name);
      // An editor may exist in the widget tree and still be hidden, so being found is not enough;
      // it must also be shown within the panel.
      EXPECT_EQ(editor != nullptr && testing::shownWithin(panel, *editor), wanted) << name;
    }
  }
}

TEST_F(PropertiesPanelTest, OneStretchOfTypingIsOneUndoStep) {
  std::string id = store.addComponent("resistor", 200, 200);
  auto* field = findNamed<Gtk::Entry>(panel, "resistance-field");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->get_text(), "220");
  const std::size_t before = undoSteps();

  // The text goes after the existing 220, so the field reads 220150, which the label shows as
  // 220.15 kΩ. The value is checked before the focus leaves: each keystroke is stored at once, and
  // only the undo step waits.
  typeInto(*field, "150");
  EXPECT_EQ(numberProperty(*component(id), "resistance", -1), 220150);
  EXPECT_NE(findLabel(panel, "Resistance \u2014 220.15 k\u03a9"), nullptr);
  // Leaving the field closes the open transaction, which turns the three keystrokes into one undo
  // step. Without this, the transaction would still be open when undo is called.
  testing::sendFocusOut(*field);
  EXPECT_EQ(undoSteps(), before + 1);
  EXPECT_FALSE(store.inTransaction());

  // A single undo has to go back to 220 and not to 22015 or 2201, the values stored between
  // keystrokes.
  store.undo();
  EXPECT_EQ(numberProperty(*component(id), "resistance", -1), 220);
  EXPECT_EQ(field->get_text(), "220");  // the field follows the store at once
  store.redo();
  EXPECT_EQ(field->get_text(), "220150");
}

TEST_F(PropertiesPanelTest, NumberFieldsStoreWhatIsTyped) {
  std::string id = store.addComponent("battery", 200, 200);
  auto* field = findNamed<Gtk::Entry>(panel, "voltage-field");
  ASSERT_NE(field, nullptr);

  // The text is typed a character at a time, so the stored value is that of the last prefix that
  // was a valid number.
  struct Case {
    const char* text;
    double stored;  // what the part holds afterwards
    bool error;     // the field shows that its text is no number
  };
  // Two rows depend on typing order: "1e999" passes through 1e99, which is stored, before the last
  // 9 makes it overflow; "3A" stores 3 before the A turns the text into an error.
  const Case cases[] = {
      {"", 0, false},     // an emptied field stores 0
      {"-3", -3, false},  // below the minimum: stored as typed
      {"2.5", 2.5, false},   {"1e1", 10, false},  {"2.2k", 2200, false}, {"4,7", 4.7, false},
      {"10 m", 0.01, false}, {"abc", 0, true},  // kept as typed, shown as an error, nothing stored
      {"-", 0, true},                           // not a number yet: nothing stored, the text stays
      {"1e999", 1e99, true},  // past the largest number: the last number typed stays
      {"9V", 9, false},      {"12 V", 12, false},  // the field's own unit may follow
      {"3A", 3, true},                             // another quantity's is no voltage
      {" 7 ", 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    field->grab_focus();
    // Gives each row the same start. For "abc" and "-" the expected 0 comes from this clearing and
    // not from the text, which stores nothing.
    field->set_text("");  // a field left empty stores 0
    pumpEvents();
    typeInto(*field, c.text);
    // The field must not rewrite what is being typed, even when the text is an error or has spaces
    // around it.
    EXPECT_EQ(field->get_text(), c.text);
    EXPECT_EQ(numberProperty(*component(id), "voltage", -1), c.stored);
    auto* numberField = dynamic_cast<PropertyNumberField*>(field);
    ASSERT_NE(numberField, nullptr);
    EXPECT_EQ(numberField->showsError(), c.error);
    // The tooltip has to come and go with the error, so a field that has been mended keeps no old
    // message.
    EXPECT_EQ(field->get_has_tooltip(), c.error);
    testing::sendFocusOut(*field);
  }
  // The text survives the focus-out with its spaces, since it still stands for the stored 7.
  EXPECT_EQ(field->get_text(), " 7 ");

  // Mending the text clears the error; so does a value arriving from the store.
  auto* numberField = dynamic_cast<PropertyNumberField*>(field);
  field->set_text("4.7x");
  EXPECT_TRUE(numberField->showsError());
  // The value arrives from outside the field, so it replaces the faulty text as well as clearing
  // the error.
  store.setProperty(id, "voltage", Json(3.3));
  EXPECT_EQ(field->get_text(), "3.3");
  EXPECT_FALSE(numberField->showsError());
}

// Typing over the selected value (real keys through xdotool) empties the field and inserts the
// key in one press; only the text left afterwards counts, so a key that makes no number leaves
// the value alone.
TEST_F(PropertiesPanelTest, TypingOverTheSelectedValueStoresOnlyANumber) {
  std::string id = store.addComponent("battery", 200, 200);
  auto* field = dynamic_cast<PropertyNumberField*>(findNamed<Gtk::Entry>(panel, "voltage-field"));
  ASSERT_NE(field, nullptr);
  // The click below needs real screen coordinates, and the field has no usable centre until GTK
  // has given it a size.
  ASSERT_TRUE(guitest::pumpUntil([&] { return field->get_allocated_width() > 1; }, 5000));
  struct Case {
    const char* key;
    double stored;
    bool error;
  };
  // The keys are X key names, so "minus" types a "-". Rows that expect 5 prove that the starting
  // value was left alone, although the selected text was deleted on the way; BackSpace leaves the
  // field empty, which does store 0.
  const Case cases[] = {
      {"a", 5, true}, {"minus", 5, true}, {"7", 7, false}, {"BackSpace", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Restores 5 before each row, so that neither the value nor the error of the row before can
    // affect the result.
    store.setProperty(id, "voltage", Json(5.0));
    testing::clickAt(testing::centreOf(*field));
    ASSERT_TRUE(guitest::pumpUntil([&] { return field->has_focus(); }, 5000));
    // Selecting comes after the click has given the field focus, because a click places the cursor
    // and would drop an earlier selection.
    field->select_region(0, -1);
    testing::runXdotool({"key", c.key});
    // The key press comes back through the X server at some later moment, so the test waits for
    // the text to change. Every row ends with a text other than "5", which makes this a sure sign
    // that the key arrived.
    ASSERT_TRUE(guitest::pumpUntil([&] { return field->get_text() != "5"; }, 5000));
    pumpEvents();
    EXPECT_EQ(numberProperty(*component(id), "voltage", -1), c.stored);
    EXPECT_EQ(field->showsError(), c.error);
    testing::sendFocusOut(*field);
  }
}

TEST_F(PropertiesPanelTest, TypingFourPointSevenKGivesFourPointSevenKiloOhms) {
  std::string id = store.addComponent("resistor", 200, 200);
  auto* field = findNamed<Gtk::Entry>(panel, "resistance-field");
  ASSERT_NE(field, nullptr);
  field->set_text("");
  typeInto(*field, "4.7k");
  EXPECT_EQ(numberProperty(*component(id), "resistance", -1), 4700);
  EXPECT_NE(findLabel(panel, "Resistance \u2014 4.7 k\u03a9"), nullptr);
  EXPECT_EQ(field->get_text(), "4.7k");  // what was typed stays while it stands for the value
  // The unit is added to the text already there. It must not scale the value a second time, so
  // 4.7k ohm is still 4700.
  typeInto(*field, " ohm");
  EXPECT_EQ(numberProperty(*component(id), "resistance", -1), 4700);
  EXPECT_FALSE(dynamic_cast<PropertyNumberField*>(field)->showsError());
  EXPECT_EQ(field->get_text(), "4.7k ohm");
}

TEST_F(PropertiesPanelTest, ArrowKeysStepTheValue) {
  // Each row gives the keys to press and the text expected afterwards, which is also compared with
  // the stored value.
  struct Case {
    const char* type;
    const char* field;
    std::vector<guint> keys;
    const char* shown;
  };
  // The step depends on the field: 0.1 for voltage (5 down three times gives 4.7), 0.001 for
  // current (0.01 up twice gives 0.012) and 1 for resistance and distance. The comparison is by
  // text, so a rounding remainder from adding 0.1 repeatedly would show up.
  const Case cases[] = {
      {"battery", "voltage-field", {GDK_KEY_Up}, "5.1"},
      {"battery", "voltage-field", {GDK_KEY_Down, GDK_KEY_Down, GDK_KEY_Down}, "4.7"},
      {"currentsource", "current-field", {GDK_KEY_Up, GDK_KEY_Up}, "0.012"},
      {"resistor", "resistance-field", {GDK_KEY_Down}, "219"},
      {"ultrasonic", "distance-field", {GDK_KEY_Up}, "21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Each row uses a new part, so the second battery starts from 5 again and not from the 5.1 of
    // the first.
    std::string id = store.addComponent(c.type, 200, 200);
    auto* field = findNamed<Gtk::Entry>(panel, c.field);
    ASSERT_NE(field, nullptr);
    const std::size_t before = undoSteps();
    for (guint key : c.keys) {
      GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
      // gdk_event_free releases the window held by the event, so the event needs a reference of
      // its own; without it the field's window would lose one that belongs to GTK.
      event->key.window = GDK_WINDOW(g_object_ref(field->get_window()->gobj()));
      event->key.keyval = key;
      // Hands the event straight to the field, so this test depends neither on the keyboard focus
      // nor on the X server.
      gtk_widget_event(GTK_WIDGET(field->gobj()), event);
      gdk_event_free(event);
    }
    EXPECT_EQ(field->get_text(), c.shown);
    // The property name is the part of the widget name before the dash: "voltage-field" gives
    // "voltage".
    std::string key = std::string(c.field).substr(0, std::string(c.field).find('-'));
    EXPECT_EQ(formatShortestNumber(numberProperty(*component(id), key.c_str(), -1)), c.shown);
    testing::sendFocusOut(*field);
    // Several arrow presses before the focus leaves count as one step, just like a stretch of
    // typing.
    EXPECT_EQ(undoSteps(), before + 1);
  }
}

TEST_F(PropertiesPanelTest, PresetsColourMenuAndToggleAreOneStepEach) {
  std::string resistor = store.addComponent("resistor", 200, 200);
  std::size_t before = undoSteps();
  for (const char* preset : {"100 \u03a9", "4.7 k\u03a9", "100 k\u03a9"})
    ASSERT_NE(findButton(panel, preset), nullptr) << preset;
  // No focus-out follows: a preset is complete in itself and must add its undo step at once, as
  // must the colour menu and Toggle below.
  findButton(panel, "1 k\u03a9")->clicked();
  EXPECT_EQ(numberProperty(*component(resistor), "resistance", -1), 1000);
  EXPECT_EQ(findNamed<Gtk::Entry>(panel, "resistance-field")->get_text(), "1000");
  EXPECT_EQ(undoSteps(), before + 1);

  std::string led = store.addComponent("led", 400, 200);
  auto* menu = findNamed<Gtk::ComboBoxText>(panel, "color-menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->get_active_text(), "Red");
  // Counted again, since adding the LED came after the earlier count.
  before = undoSteps();
  menu->set_active_id("blue");
  EXPECT_EQ(stringProperty(*component(led), "color", ""), "blue");
  EXPECT_EQ(undoSteps(), before + 1);
  store.undo();
  EXPECT_EQ(menu->get_active_text(), "Red");
  std::vector<std::string> entries;
  // Selecting an id that the menu lacks leaves the old entry active, so a colour missing from the
  // menu would show up as a repeated name in the list.
  for (const LedColor& color : LED_COLORS) {
    menu->set_active_id(color.key);
    entries.push_back(menu->get_active_text());
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"Red", "Yellow", "Green", "Blue", "White", "Rgb",
                                               "Infrared"}));

  std::string button = store.addComponent("pushbutton", 600, 200);
  EXPECT_NE(findLabel(panel, "State \u2014 open"), nullptr);
  before = undoSteps();
  findButton(panel, "Toggle")->clicked();
  EXPECT_NE(findLabel(panel, "State \u2014 closed"), nullptr);
  EXPECT_TRUE(boolProperty(*component(button), "closed", false));
  EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(PropertiesPanelTest, SketchEditorEditsTheCodeInOneStep) {
  std::string board = store.addComponent("esp32", 400, 300);
  auto* view = findNamed<Gtk::TextView>(panel, "sketch-editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->get_buffer()->get_text(), DEFAULT_SKETCH);
  auto* hint = findLabel(panel, SKETCH_HINT);
  ASSERT_NE(hint, nullptr);
  EXPECT_NE(hint->get_text().raw().find("OLED\u2019s SCL/SDA"), std::string::npos);
  EXPECT_NE(findLabel(panel, "Serial Monitor"), nullptr);
  EXPECT_NE(findLabel(panel, "No output yet."), nullptr);
  // The error label is built along with the editor and stays hidden while there is nothing to
  // report, so it is found but not visible.
  EXPECT_EQ(findNamed(panel, "sketch-error")->get_visible(), false);
  // Ten rows of 12-pixel text.
  Gtk::Widget* box = findNamed(panel, "sketch-box");
  ASSERT_TRUE(testing::pumpUntil([&] { return box->get_allocated_height() > 1; }));
  const int height = box->get_allocated_height();
  // Allows rows of 12 to 20 pixels plus 10 pixels around them, which gives 130 to 210, so the
  // check does not hang on the exact line height of the font.
  EXPECT_GE(height, 10 * 12 + 10);
  EXPECT_LE(height, 10 * 20 + 10);

  const std::size_t before = undoSteps();
  view->grab_focus();
  auto buffer = view->get_buffer();
  // Both insertions go to the very start, so the x lands before the slashes and the code begins
  // "x// a". The start is fetched anew for each, because an insertion invalidates the buffer's
  // iterators.
  buffer->insert(buffer->begin(), "// a");
  buffer->insert(buffer->begin(), "x");
  EXPECT_EQ(stringProperty(*component(board), "code", ""), "x// a" + DEFAULT_SKETCH);
  testing::sendFocusOut(*view);
  EXPECT_EQ(undoSteps(), before + 1);
  // One undo has to take back both insertions, and the open editor must show the restored code.
  store.undo();
  EXPECT_EQ(buffer->get_text(), DEFAULT_SKETCH);
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

// The inspector's simulation lines follow the live solve and the boards, tick by tick.
class PropertiesSimulationTest : public PropertiesPanelTest {
 protected:
  // Terminals are given by their index in the part's list. The index is not checked, so it must
  // exist for that part type.
  void wire(const std::string& from, int fromTerminal, const std::string& to, int toTerminal) {
    store.addWire(component(from)->terminals[fromTerminal].id,
                  component(to)->terminals[toTerminal].id);
  }
  // Moves the clock on by 100 and runs one simulation step with it, then pumps events so the panel
  // can catch up. Time passes only here, so the results do not depend on how fast the test runs.
  void tick() {
    now += 100;
    store.tickSimulation(now);
    pumpEvents();
  }
  double now = 0;
};

TEST_F(PropertiesSimulationTest, RangeWarningFollowsTheSolve) {
  std::string battery = store.addComponent("battery", 200, 200);
  std::string resistor = store.addComponent("resistor", 400, 200);
  std::string led = store.addComponent("led", 600, 200);
  wire(battery, 1, resistor, 0);
  wire(resistor, 1, led, 0);
  wire(led, 1, battery, 0);
  // The LED was added last and is therefore selected; the resistor has to be selected again to get
  // its presets and its warning.
  store.selectComponent(resistor);
  findButton(panel, "1 k\u03a9")->clicked();
  auto* warning = findNamed<Gtk::Label>(panel, "range-warning");
  ASSERT_NE(warning, nullptr);
  EXPECT_FALSE(warning->get_visible());  // not before the solve has judged it

  tick();
  EXPECT_TRUE(warning->get_visible());
  // The range depends on the circuit around the resistor: 1 kΩ lies above the 400 Ω limit, while
  // the 220 Ω chosen next lies inside it.
  EXPECT_EQ(warning->get_text(), "\u26a0 Out of range \u2014 valid: 110 \u03a9\u2013400 \u03a9");

  findButton(panel, "220 \u03a9")->clicked();
  EXPECT_TRUE(warning->get_visible());  // the last solve still holds it broken
  tick();
  EXPECT_FALSE(warning->get_visible());
}

TEST_F(PropertiesSimulationTest, MeterReadingFollowsTheSolve) {
  std::string battery = store.addComponent("battery", 200, 200);
  std::string resistor = store.addComponent("resistor", 400, 200);
  std::string led = store.addComponent("led", 600, 200);
  std::string ammeter = store.addComponent("ammeter", 400, 400);
  wire(battery, 1, resistor, 0);
  wire(resistor, 1, led, 0);
  wire(led, 1, ammeter, 0);
  wire(ammeter, 1, battery, 0);
  // Only the selected part is shown, so the ammeter is selected again to make its reading label
  // the one that is found.
  store.selectComponent(ammeter);
  auto* reading = findNamed<Gtk::Label>(panel, "meter-reading");
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(reading->get_text(), "Reading \u2014 \u2014");  // nothing solved yet
  tick();
  // The two readings fit a loop of about 230 Ω with a fixed drop near 1.8 V: 3.2 V / 230 Ω is
  // 13.91 mA at 5 V, and 7.2 V / 230 Ω is 31.3 mA at 9 V.
  EXPECT_EQ(reading->get_text(), "Reading \u2014 13.91 mA");
  store.setProperty(battery, "voltage", Json(9));
  tick();
  EXPECT_EQ(reading->get_text(), "Reading \u2014 31.3 mA");
  // A short across the battery: no solve, no reading.
  wire(battery, 0, battery, 1);
  tick();
  EXPECT_EQ(reading->get_text(), "Reading \u2014 \u2014");
}

TEST_F(PropertiesSimulationTest, BoardErrorAndSerialLinesFollowTheTicks) {
  std::string board = store.addComponent("esp32", 400, 300);
  // The faulty statement stands on the third line of the sketch, which is the line number the
  // message must give.
  store.setProperty(board, "code", Json("void setup() {\n}\nint x = ;\nvoid loop() {\n}\n"));
  tick();
  auto* error = findNamed<Gtk::Label>(panel, "sketch-error");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->get_visible());
  // Searching backwards from position 0 can only match at the very start, so this tests the prefix
  // and leaves the wording of the message open.
  EXPECT_EQ(error->get_text().raw().rfind("\u26a0 Line 3: ", 0), 0u) << error->get_text();

  // The long delay holds the loop after its first print, so "hello" is not printed over and over
  // during the few ticks that follow.
  store.setProperty(board, "code",
                    Json("void setup() {\n}\nvoid loop() {\n  Serial.println(\"hello\");\n"
                         "  delay(100000);\n}\n"));
  EXPECT_NE(findLabel(panel, "No output yet."), nullptr);
  // Allows up to three ticks for the first line to appear and stops as soon as it does.
  for (int i = 0; i < 3 && findLabel(panel, "hello") == nullptr; ++i) tick();
  EXPECT_FALSE(error->get_visible());
  EXPECT_NE(findLabel(panel, "hello"), nullptr);
  EXPECT_EQ(findLabel(panel, "No output yet."), nullptr);
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

// A turn of the mouse wheel over the monitor's lines.
void wheel(SerialMonitor& monitor, GdkScrollDirection direction) {
  // The lines are not a scrollable widget themselves, so the scrolled window holds them in a
  // viewport. The assertion below returns from this helper only; the calling test records the
  // failure and carries on.
  auto* viewport = dynamic_cast<Gtk::Viewport*>(monitor.get_child());
  ASSERT_NE(viewport, nullptr);
  GdkWindow* target = viewport->get_bin_window()->gobj();
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  // As with any event built by hand, freeing it drops a window reference, so one is taken here.
  event->scroll.window = GDK_WINDOW(g_object_ref(target));
  event->scroll.send_event = TRUE;
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.direction = direction;
  event->scroll.x = 20;
  event->scroll.y = 20;
  GdkDisplay* display = gdk_window_get_display(target);
  // A new event carries no device, and GTK asks for one when it routes pointer events, so it gets
  // the pointer of the default seat.
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
  // Goes through GTK's normal dispatch, so the event can travel up from the viewport to the
  // scrolled window that does the scrolling.
  gtk_main_do_event(event);
  gdk_event_free(event);
}

TEST_F(PropertiesSimulationTest, SerialMonitorFollowsTheNewestLineUnlessScrolledUp) {
  std::string board = store.addComponent("esp32", 400, 300);
  // Prints a rising number and then waits 100, so new lines keep coming as the clock is ticked and
  // no two are alike.
  store.setProperty(board, "code",
                    Json("int n = 0;\nvoid setup() {}\nvoid loop() {\n  Serial.println(n);\n"
                         "  n = n + 1;\n  delay(100);\n}\n"));
  auto* monitor = findNamed<SerialMonitor>(panel, "serial-monitor");
  ASSERT_NE(monitor, nullptr);
  Glib::RefPtr<Gtk::Adjustment> scroll = monitor->get_vadjustment();
  // The largest value the scroll position can take: with 300 pixels of lines and 120 in view it is
  // 180. It is worked out on each call because it grows with the output.
  const auto bottom = [&] { return scroll->get_upper() - scroll->get_page_size(); };
  // A few more lines, once the box has grown for them.
  const auto printMore = [&](int ticks) {
    // The height is taken before the ticks, since the layout may already grow while they pump
    // events. The result is false if no growth is seen in time.
    const double before = scroll->get_upper();
    for (int i = 0; i < ticks; ++i) tick();
    return testing::pumpUntil([&] { return scroll->get_upper() > before; });
  };

  for (int i = 0; i < 20; ++i) tick();
  // There must be more lines than fit before following means anything; while bottom() is 0, a view
  // that never scrolls would pass as well.
  ASSERT_TRUE(testing::pumpUntil([&] { return bottom() > 0; })) << monitor->text().get_text();
  EXPECT_TRUE(testing::pumpUntil([&] { return scroll->get_value() == bottom(); }));
  EXPECT_TRUE(monitor->following());

  // Scrolled up to read: new lines arrive, the view stays put.
  for (int i = 0; i < 3; ++i) wheel(*monitor, GDK_SCROLL_UP);
  // Gives the scrolling time to settle, so that the position noted next is final.
  testing::pumpFor(100);
  const double reading = scroll->get_value();
  EXPECT_LT(reading, bottom());
  EXPECT_FALSE(monitor->following());
  ASSERT_TRUE(printMore(5));
  // The box has already grown at this point; the extra time would let a late jump to the bottom
  // show itself before the positions are compared.
  testing::pumpFor(50);
  EXPECT_EQ(scroll->get_value(), reading);

  // Back at the bottom, it follows again.
  for (int i = 0; i < 20 && scroll->get_value() < bottom(); ++i) wheel(*monitor, GDK_SCROLL_DOWN);
  testing::pumpFor(100);
  EXPECT_TRUE(monitor->following());
  ASSERT_TRUE(printMore(5));
  EXPECT_TRUE(testing::pumpUntil([&] { return scroll->get_value() == bottom(); }));
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

TEST_F(PropertiesSimulationTest, MeterReadingFollowsTheSnapshotOnView) {
  HistoryStore history;  // outlives the panel that follows it
  // A second panel on the same store. The fixture's own panel is not connected to the history, so
  // this test looks up its label in this one.
  PropertiesPanel shown{store};
  shown.followHistory(history);
  std::string battery = store.addComponent("battery", 200, 200);
  std::string resistor = store.addComponent("resistor", 400, 200);
  std::string led = store.addComponent("led", 600, 200);
  std::string ammeter = store.addComponent("ammeter", 400, 400);
  wire(battery, 1, resistor, 0);
  wire(resistor, 1, led, 0);
  wire(led, 1, ammeter, 0);
  wire(ammeter, 1, battery, 0);
  store.selectComponent(ammeter);
  // Ticks first and records afterwards, so the snapshot holds the solve of the tick it belongs to.
  // This makes index 0 the 5 V circuit and index 1 the 9 V one.
  auto record = [&] {
    tick();
    history.pushSnapshot(snapshotInputOf(now, store.getState()));
  };
  record();
  store.setProperty(battery, "voltage", Json(9));
  record();
  auto* reading = findNamed<Gtk::Label>(shown, "meter-reading");
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(reading->get_text(), "Reading \u2014 31.3 mA");

  // Back in time: the reading of that tick, and it stays while the live circuit changes.
  history.setScrubIndex(0);
  EXPECT_EQ(reading->get_text(), "Reading \u2014 13.91 mA");
  // Changes the live circuit and solves it without recording, so the snapshot on view stays as it
  // was and its reading must not move.
  store.setProperty(battery, "voltage", Json(3));
  tick();
  EXPECT_EQ(reading->get_text(), "Reading \u2014 13.91 mA");
  // Live again: the live solve's reading.
  history.setScrubIndex(std::nullopt);
  // The expected text is worked out from the live solve instead of being written down. The next
  // check makes sure it differs from the snapshot's reading, as otherwise a label stuck in the
  // past would pass.
  const std::string live = meterReadingLabel(*component(ammeter), *store.getState().solveResult);
  EXPECT_NE(live, "13.91 mA");
  EXPECT_EQ(reading->get_text(), "Reading \u2014 " + live);
}

}  // namespace
}  // namespace sparkbench
