// The parts palette: headings and tiles in catalogue order, each tile a drag source of its
// type, and clicks that change nothing.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "layoutTestSupport.hpp"
#include "lib/records/catalogue.hpp"
#include "ui/circuitCanvas.hpp"
#include "ui/componentPalette.hpp"

namespace sparkbench {
namespace {

// The expected texts are built from the catalogue tables, so the comparison covers both content
// and order: the title, each category's heading followed by its parts' labels, then the hint.
TEST(ComponentPalette, ListsEveryCategoryAndTypeInOrder) {
  Gtk::Window window;
  ComponentPalette palette;
  window.add(palette);
  window.show_all();
  testing::pumpEvents();

  std::vector<std::string> expected = {"Components"};
  for (const ComponentCategory& category : COMPONENT_CATEGORIES) {
    std::string heading = category.label;
    // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char& c : heading) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expected.push_back(heading);
    for (const std::string& type : category.types) expected.push_back(COMPONENT_LABELS.at(type));
  }
  expected.push_back("Drag a part onto the canvas.");
  EXPECT_EQ(testing::visibleTexts(palette), expected);
  // These literals pin the start of the list, which a reordered catalogue would otherwise change
  // on both sides of the comparison unnoticed.
  EXPECT_EQ(expected[1], "POWER");
  EXPECT_EQ(expected[2], "Battery");
}

TEST(ComponentPalette, TilesAreCopyDragSourcesOfTheirType) {
  ComponentPalette palette;
  EXPECT_EQ(palette.tile("no-such-type"), nullptr);
  for (const std::string& type : COMPONENT_TYPES) {
    SCOPED_TRACE(type);
    PaletteTile* tile = palette.tile(type);
    // Ends the test here, since the next line dereferences the tile.
    ASSERT_NE(tile, nullptr);
    GtkTargetList* targets = gtk_drag_source_get_target_list(GTK_WIDGET(tile->gobj()));
    ASSERT_NE(targets, nullptr);
    // Interning the same name yields the same atom, so the lookup matches by name; the null
    // pointer skips the target's info value.
    EXPECT_TRUE(
        gtk_target_list_find(targets, gdk_atom_intern_static_string(COMPONENT_DRAG_TYPE), nullptr));
  }
}

}  // namespace
}  // namespace sparkbench
