// The canvas's grid of buckets gives the answers walking every part and wire gives, on a
// crowded circuit with the awkward cases: parts on top of parts, terminals on one spot, an arc,
// a wire with a missing end, parts and wires far off or not finite, and lists that change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/records/catalogue.hpp"
#include "ui/canvasHitIndex.hpp"
#include "ui/wirePath.hpp"

namespace sparkbench {
namespace {

ComponentPtr at(const std::string& id, const std::string& type, double x, double y,
                double rotation = 0) {
  Component c = *createComponent(id, type, x, y);
  c.rotation = rotation;
  return std::make_shared<const Component>(withRecomputedTerminals(c));
}

WirePtr wire(const std::string& id, const Terminal& from, const std::string& to) {
  return std::make_shared<const Wire>(Wire{id, from.id, to});
}

struct Crowd {
  ComponentList components;
  WireList wires;
};

Crowd crowd() {
  std::vector<ComponentPtr> parts;
  // Rows of parts at steps that are no multiple of anything, so that edges of the buckets cross
  // their boxes and the circles around their terminals at every offset.
  for (int i = 0; i < 60; ++i) {
    const double x = 35 + 67 * (i % 10) + 5 * (i / 10);
    const double y = 37 + 61 * (i / 10) + 7 * (i % 10);
    parts.push_back(
        at("g" + std::to_string(i), i % 3 == 0 ? "resistor" : "led", x, y, i % 4 == 1 ? 90 : 0));
  }
  parts.push_back(at("under", "battery", 200, 200));
  parts.push_back(at("over", "resistor", 210, 205));  // on top of the battery
  parts.push_back(at("twin", "resistor", 200, 200));  // on both, its terminals on the battery's
  parts.push_back(at("board", "esp32", 700, 300));
  Component far = *createComponent("far", "resistor", 5e12, 40);
  parts.push_back(std::make_shared<const Component>(withRecomputedTerminals(far)));
  Component lost = *createComponent("lost", "resistor", 100, 100);
  lost.x = std::numeric_limits<double>::quiet_NaN();
  lost.terminals[0].x = std::numeric_limits<double>::quiet_NaN();
  lost.terminals[1].y = std::numeric_limits<double>::infinity();
  parts.push_back(std::make_shared<const Component>(lost));

  std::vector<WirePtr> wires;
  for (int i = 0; i + 1 < 60; i += 2) {
    wires.push_back(
        wire("w" + std::to_string(i), parts[i]->terminals[1], parts[i + 7]->terminals[0].id));
  }
  const ComponentPtr& battery = parts[60];
  wires.push_back(wire("arc", battery->terminals[0], battery->terminals[1].id));
  wires.push_back(wire("dangling", battery->terminals[0], "nowhere"));
  wires.push_back(wire("across", parts[64]->terminals[0], parts[0]->terminals[0].id));
  wires.push_back(wire("toLost", parts[65]->terminals[1], parts[5]->terminals[0].id));
  // The same line twice: the later one is picked.
  wires.push_back(wire("first", parts[1]->terminals[0], parts[2]->terminals[1].id));
  wires.push_back(wire("second", parts[1]->terminals[0], parts[2]->terminals[1].id));
  return {makeComponentList(std::move(parts)), makeWireList(std::move(wires))};
}

std::string idOf(const std::optional<TerminalHit>& hit) {
  return hit ? hit->component->id + "/" + hit->terminal->id : "-";
}

void expectSameAnswers(CanvasHitIndex& index, const Crowd& c, double x, double y) {
  SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
  EXPECT_EQ(idOf(index.terminalAt(c.components, x, y)), idOf(findTerminalAt(*c.components, x, y)));
  ComponentPtr walked;
  for (auto it = c.components->rbegin(); it != c.components->rend() && !walked; ++it) {
    if (hitTestComponent(**it, x, y)) walked = *it;
  }
  EXPECT_EQ(index.componentAt(c.components, x, y), walked);
  EXPECT_EQ(index.wireAt(c.components, c.wires, x, y).value_or("-"),
            findWireAt(*c.components, *c.wires, x, y).value_or("-"));
}

TEST(CanvasHitIndex, AnswersAsWalkingEveryPartAndWireDoes) {
  const Crowd c = crowd();
  CanvasHitIndex index;
  // Every other pixel over the crowd and past its edges, then the points that matter most.
  for (double y = -20; y < 420; y += 2.5) {
    for (double x = -20; x < 800; x += 2.5) expectSameAnswers(index, c, x, y);
  }
  const double points[][2] = {{160, 200}, {240, 200}, {200, 175},      {205, 205},
                              {-1e12, 5}, {5e12, 40}, {5e12 - 40, 40}, {300, 1e10},
                              {0, 0},     {64, 64},   {700, 150},      {700, 450}};
  for (const auto& p : points) expectSameAnswers(index, c, p[0], p[1]);
}

TEST(CanvasHitIndex, ACircuitSpreadFarApartGetsCoarserCellsAndTheSameAnswers) {
  // Fine cells over this extent would be trillions: the grid takes coarser ones.
  const ComponentPtr near = at("near", "battery", 100, 100);
  const ComponentPtr far = at("far", "resistor", 4e7, 3e7);
  const Crowd c{makeComponentList({near, at("over", "led", 110, 100), far}),
                makeWireList({wire("long", near->terminals[1], far->terminals[0].id)})};
  CanvasHitIndex index;
  for (double dx = -50; dx <= 50; dx += 3) {
    for (double dy = -30; dy <= 30; dy += 3) {
      expectSameAnswers(index, c, 100 + dx, 100 + dy);
      expectSameAnswers(index, c, 4e7 + dx, 3e7 + dy);
    }
  }
  expectSameAnswers(index, c, 2e7 + 50, 1.5e7 + 50);  // on the long wire
  EXPECT_EQ(index.wireAt(c.components, c.wires, 2e7 + 50, 1.5e7 + 50).value_or("-"), "long");
}

TEST(CanvasHitIndex, FollowsTheListsItIsAskedAbout) {
  Crowd c = crowd();
  CanvasHitIndex index;
  EXPECT_EQ(index.componentAt(c.components, 210, 205)->id, "twin");
  ASSERT_TRUE(index.wireAt(c.components, c.wires, 200, 200 - 20 - WIRE_ARC_CLEARANCE));
  // The part on top moved away and the arc deleted: new lists, new answers.
  std::vector<ComponentPtr> parts = *c.components;
  parts[62] = at("twin", "resistor", 900, 600);
  c.components = makeComponentList(std::move(parts));
  std::vector<WirePtr> wires = *c.wires;
  std::erase_if(wires, [](const WirePtr& w) { return w->id == "arc"; });
  c.wires = makeWireList(std::move(wires));
  EXPECT_EQ(index.componentAt(c.components, 210, 205)->id, "over");
  EXPECT_EQ(index.componentAt(c.components, 900, 600)->id, "twin");
  expectSameAnswers(index, c, 200, 200 - 20 - WIRE_ARC_CLEARANCE);
  EXPECT_FALSE(index.terminalAt(nullptr, 0, 0));
  EXPECT_FALSE(index.wireAt(c.components, nullptr, 0, 0));
}

}  // namespace
}  // namespace sparkbench
