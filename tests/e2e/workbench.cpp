/*
 * Drives a running workbench from outside for the end-to-end tests, reading its window as pixels
 * and pressing through xdotool. The constructor starts the program and measures a drawn frame for
 * the canvas corner, the palette tiles and the toolbar buttons. onScreen, paletteTile and
 * toolbarButton add those offsets to the window's screen position, so they mean nothing until
 * ready() is true. Saved work is read from the program's store instead: storedCircuit follows the
 * same project and circuit ids that seedCircuit writes, and seeding has to come before the
 * Workbench is constructed.
 */
#include "e2e/workbench.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "lib/circuit/projectRepository.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench::testing {

namespace {

const Pixel WHITE{255, 255, 255};
const Pixel GRID_LINE{0xe5, 0xe7, 0xeb};  // the light theme's grid

// Colours must match exactly, so anything drawn in another colour ends the constructor's walk as
// if it were the canvas's border.
bool onCanvas(const Pixel& p) {
  return p == WHITE || p == GRID_LINE;
}

// Runs of white pixels at least `least` long along a line, as their centres.
template <typename At>
std::vector<int> whiteRuns(int from, int to, int least, At at) {
  std::vector<int> centres;
  int start = -1;
  // Goes one step past the last pixel so that a run reaching the end is still closed; the i < to
  // test comes first to keep at() inside its range. White from 100 to 139 starts at 100, closes at
  // 140 with length 40 and gives centre 120.
  for (int i = from; i <= to; ++i) {
    const bool white = i < to && at(i) == WHITE;
    if (white && start < 0) start = i;
    if (!white && start >= 0) {
      if (i - start >= least) centres.push_back((start + i) / 2);
      start = -1;
    }
  }
  return centres;
}

// Runs that differ from the toolbar's background, at least `least` long: its buttons.
std::vector<int> buttonRuns(const Picture& picture, int y, int least) {
  // The row's last pixel is taken as the background, so it has to be bare toolbar.
  const Pixel background = picture.at(picture.width() - 1, y);
  auto differs = [&](int x) {
    const Pixel p = picture.at(x, y);
    // A difference of 1 in a channel still counts as background.
    return std::abs(p.r - background.r) > 1 || std::abs(p.g - background.g) > 1 ||
           std::abs(p.b - background.b) > 1;
  };
  std::vector<int> centres;
  int start = -1;
  for (int x = 0; x <= picture.width(); ++x) {
    const bool in = x < picture.width() && differs(x);
    if (in && start < 0) start = x;
    if (!in && start >= 0) {
      if (x - start >= least) centres.push_back((start + x) / 2);
      start = -1;
    }
  }
  return centres;
}

}  // namespace

// Without a window ready_ stays false. The home is kept by reference and read again by
// storedCircuit, so it must outlive the Workbench.
Workbench::Workbench(const TempHome& home) : home_(home), program_(home) {
  window_ = screen_.waitForWindow("Sparkbench");
  if (window_ == 0) return;
  const auto [wx, wy] = screen_.position(window_);
  // Read once, so the window has to stay where it is for later screen points to hold.
  windowAt_ = {wx, wy};
  // The canvas is the white, gridded area in the middle of the window: walked from inside it
  // left to its border along a row below the parts the tests place, then up to its border close
  // to its left edge, where no test puts a part. Its frame comes a little after the window maps.
  ready_ = waitUntil([&] {
    // One picture serves the whole attempt, so the offsets agree with each other; an attempt made
    // too early is repeated on a new picture.
    const Picture picture = screen_.picture(window_);
    const int row = picture.height() - 60;
    int left = picture.width() / 2;
    if (!onCanvas(picture.at(left, row))) return false;
    while (onCanvas(picture.at(left - 1, row))) --left;
    int top = row;
    while (onCanvas(picture.at(left + 6, top - 1))) --top;
    canvasOrigin_ = {left, top};
    tileCentres_ = whiteRuns(canvasOrigin_.y - 40, picture.height(), 20,
                             [&](int i) { return picture.at(170, i); });
    buttonRow_ = 14;
    buttons_ = buttonRuns(picture, buttonRow_, 40);
    // Exactly 13 buttons are required because callers address them by index: with one missing or
    // split in two, later indices would land on the wrong button.
    return !tileCentres_.empty() && buttons_.size() == 13;
  });
}

ScreenPoint Workbench::onScreen(double canvasX, double canvasY) const {
  return {windowAt_.x + canvasOrigin_.x + static_cast<int>(std::lround(canvasX)),
          windowAt_.y + canvasOrigin_.y + static_cast<int>(std::lround(canvasY))};
}

ScreenPoint Workbench::paletteTile(int index) const {
  // An index past the tiles found throws, and so does a negative one, which becomes a huge size_t.
  return {windowAt_.x + 90, windowAt_.y + tileCentres_.at(static_cast<size_t>(index))};
}

ScreenPoint Workbench::toolbarButton(int index) const {
  return {windowAt_.x + buttons_.at(static_cast<size_t>(index)), windowAt_.y + buttonRow_ + 8};
}

std::vector<ScreenPoint> Workbench::inspectorButtons(std::size_t least) const {
  // The inspector is the window's right column; its buttons start after its left padding and are
  // white inside their border, on the panel's grey.
  std::vector<ScreenPoint> buttons;
  waitUntil([&] {
    const Picture picture = screen_.picture(window_);
    const int column = picture.width() - INSPECTOR_WIDTH + 18;
    // Each attempt starts over, or buttons from earlier pictures would be listed again.
    buttons.clear();
    for (int y :
         whiteRuns(60, picture.height(), 12, [&](int i) { return picture.at(column, i); })) {
      buttons.push_back({windowAt_.x + column, windowAt_.y + y});
    }
    return buttons.size() >= least;
  });
  // The wait's result is not passed on: after a timeout the list can be shorter than asked for, so
  // a caller that indexes it has to check its size.
  return buttons;
}

Pixel Workbench::canvasPixel(double canvasX, double canvasY) const {
  // Relative to the window, so windowAt_ is not added as it is in onScreen.
  return screen_.pixel(window_, canvasOrigin_.x + static_cast<int>(std::lround(canvasX)),
                       canvasOrigin_.y + static_cast<int>(std::lround(canvasY)));
}

Json Workbench::storedCircuit() const {
  const auto projects = storedValue(home_, PROJECTS_KEY);
  const auto active = storedValue(home_, ACTIVE_PROJECT_ID_KEY);
  if (!projects || !active) return nullptr;
  // With exceptions off, malformed text parses to a discarded value, which is not an array and so
  // gives null below.
  const Json list = Json::parse(*projects, nullptr, false);
  if (!list.is_array()) return nullptr;
  for (const auto& project : list) {
    if (project.value("id", "") != *active) continue;
    for (const auto& circuit : project.value("circuits", Json::array())) {
      if (circuit.value("id", "") == project.value("activeCircuitId", "")) {
        return circuit.value("circuit", Json());
      }
    }
  }
  return nullptr;
}

bool Workbench::waitForStored(const std::function<bool(const Json&)>& done) const {
  return waitUntil([&] {
    const Json circuit = storedCircuit();
    // The predicate is called only with an object, so it need not handle a store that has no
    // circuit yet.
    return circuit.is_object() && done(circuit);
  });
}

namespace {

std::string at(ScreenPoint p) {
  return std::to_string(p.x) + " " + std::to_string(p.y);
}

}  // namespace

bool Workbench::drag(ScreenPoint from, ScreenPoint to) const {
  // Pointer events are paced a little apart, as a hand moves: GTK starts a drag only after a
  // move past its threshold, and a drop wants a motion over its target first.
  std::string steps = "mousemove " + at(from) + " sleep 0.1 mousedown 1 sleep 0.1";
  for (int i = 1; i <= 8; ++i) {
    // Multiplying before dividing keeps the rounding from adding up, and step 8 lands exactly on
    // the target. A drag by 80 across and 160 down moves 10 and 20 pixels a step.
    const ScreenPoint p{from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8};
    steps += " mousemove " + at(p) + " sleep 0.03";
  }
  steps += " mousemove " + at(to) + " sleep 0.2 mouseup 1";
  return xdotool(steps);
}

bool Workbench::click(ScreenPoint p) const {
  return xdotool("mousemove " + at(p) + " sleep 0.05 click 1");
}

bool Workbench::key(const std::string& keys) const {
  return xdotool("key --clearmodifiers " + keys);
}

void seedCircuit(const TempHome& home, const Json& circuit) {
  Json project = {
      {"id", "project-1"},
      {"name", "Bench"},
      {"circuits",
       Json::array({{{"id", "circuit-1"}, {"name", "Circuit 1"}, {"circuit", circuit}}})},
      {"activeCircuitId", "circuit-1"},
      {"updatedAt", 1}};
  // The active project's id is stored as bare text, not as JSON, and must equal the id inside the
  // project; storedCircuit compares them as they are.
  seedStore(home,
            {{PROJECTS_KEY, Json::array({project}).dump()}, {ACTIVE_PROJECT_ID_KEY, "project-1"}});
}

Json meterLoop() {
  auto part = [](const char* id, const char* type, int x, int y, int rotation, Json properties) {
    // Terminals lie 40 either side of the centre, along y when upright and along x for other
    // rotations. The LED at (440, 200) turned by 90 gets them at (440, 160) and (440, 240).
    const bool upright = rotation == 90;
    Json terminals = Json::array();
    for (int side : {0, 1}) {
      const int offset = side == 0 ? -40 : 40;
      terminals.push_back({{"id", std::string(id) + "-" + std::to_string(side)},
                           {"componentId", id},
                           {"x", upright ? x : x + offset},
                           {"y", upright ? y + offset : y},
                           {"nodeId", nullptr}});
    }
    return Json{{"id", id},
                {"type", type},
                {"x", x},
                {"y", y},
                {"rotation", rotation},
                {"terminals", terminals},
                {"properties", std::move(properties)}};
  };
  auto wire = [](const char* id, const char* from, const char* to) {
    return Json{{"id", id}, {"fromTerminal", from}, {"toTerminal", to}};
  };
  // The wires name terminals as part id plus side, so renaming a part breaks them. Tests also pick
  // the ammeter as components[3], so the order of the parts matters.
  return Json{{"components",
               Json::array({part("battery-1", "battery", 200, 120, 0, {{"voltage", 5}}),
                            part("resistor-1", "resistor", 360, 120, 0, {{"resistance", 220}}),
                            part("led-1", "led", 440, 200, 90, Json::object()),
                            part("ammeter-1", "ammeter", 200, 280, 0, {{"resistance", 0.01}})})},
              {"wires", Json::array({wire("w1", "battery-1-1", "resistor-1-0"),
                                     wire("w2", "resistor-1-1", "led-1-0"),
                                     wire("w3", "led-1-1", "ammeter-1-1"),
                                     wire("w4", "ammeter-1-0", "battery-1-0")})}};
}

// Takes the first part of this type. A missing type, field or terminal index throws, so wait for
// the part to be stored before calling.
TerminalAt storedTerminal(const Json& circuit, const std::string& type, int index) {
  for (const auto& component : circuit.at("components")) {
    if (component.at("type") != type) continue;
    const auto& terminal = component.at("terminals").at(static_cast<size_t>(index));
    return {terminal.at("id").get<std::string>(), terminal.at("x").get<double>(),
            terminal.at("y").get<double>()};
  }
  throw std::runtime_error("no " + type + " stored");
}

}  // namespace sparkbench::testing
