// sparkbench-sim --render: a circuit as a picture file, drawn with the canvas's own symbols.
#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include "lib/circuit/persistence.hpp"
#include "tests/support/toolRun.hpp"
#include "ui/circuitPicture.hpp"

namespace sparkbench {
namespace {

using testing::slurp;
using testing::ToolRun;
using RenderTool = testing::SimToolTest;

// The source directory is compiled in as a macro, so the example is found from whatever folder the
// test runs in.
const std::string LED_LOOP = SPARKBENCH_SOURCE_DIR "/examples/led-loop.json";

// The led-loop example's parts, to find where its LED lands in the picture.
Circuit ledLoopCircuit() {
  // Returned by value, so the circuit outlives the export it was read from. The first circuit is
  // taken whatever the file's active id says.
  const ReadResult<ProjectExport> file = readProjectExport(slurp(LED_LOOP));
  return file.value->circuits.front().circuit;
}

// The extension picks the format, and c.PDF shows that its case does not matter. A check returns
// an empty string for a good file, otherwise text that shows up in the failure message.
TEST_F(RenderTool, WritesEachFormat) {
  struct Case {
    const char* name;
    std::string (*check)(const std::string& bytes);
  };
  const Case cases[] = {
      {"c.png",
       [](const std::string& bytes) {
         // A PNG file opens with a non-ASCII byte, so the letters start at index 1.
         return bytes.substr(1, 3) == "PNG" ? "" : bytes.substr(0, 8);
       }},
      {"c.svg",
       [](const std::string& bytes) {
         // The closing tag is looked for as well, so a document cut off halfway fails.
         const bool ok = bytes.starts_with("<?xml") && bytes.find("<svg") != std::string::npos &&
                         bytes.find("<path") != std::string::npos &&
                         bytes.find("</svg>") != std::string::npos;
         // Both arms are literals: without the std::string the lambda would return a const char*
         // and not convert to the type of check.
         return std::string(ok ? "" : "not a whole SVG document with paths");
       }},
      {"c.PDF",
       [](const std::string& bytes) {
         return bytes.starts_with("%PDF") ? "" : bytes.substr(0, 8);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = dir_ / c.name;
    const ToolRun result = run({LED_LOOP, "--render", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(c.check(slurp(out)), "");
    // A finished write leaves no .partial file beside the picture.
    EXPECT_FALSE(std::filesystem::exists(out.string() + ".partial"));
  }

  // The PNG is twice the parts' bounds and margin by default, or as scaled.
  const Bounds bounds = pictureBounds(
      pictureScene(ledLoopCircuit().components, ledLoopCircuit().wires, PictureOptions{}));
  auto png = Cairo::ImageSurface::create_from_png((dir_ / "c.png").string());
  // The cast cuts the fraction after scaling: a width of 150.6 gives 301 pixels at scale 2 and 150
  // at scale 1.
  EXPECT_EQ(png->get_width(), static_cast<int>(2 * bounds.width));
  EXPECT_EQ(png->get_height(), static_cast<int>(2 * bounds.height));
  ASSERT_EQ(run({LED_LOOP, "--render", (dir_ / "s.png").string(), "--scale", "1"}).status, 0);
  EXPECT_EQ(Cairo::ImageSurface::create_from_png((dir_ / "s.png").string())->get_width(),
            static_cast<int>(bounds.width));
}

// The red of the LED's body at its centre: lit after ticks, an outline only without.
TEST_F(RenderTool, TheLedIsLitOnlyAfterTicks) {
  const Circuit circuit = ledLoopCircuit();
  const Bounds bounds =
      pictureBounds(pictureScene(circuit.components, circuit.wires, PictureOptions{}));
  // The LED is found by position, so the type check below guards against the example's parts being
  // reordered.
  const Component& led = *circuit.components->at(2);
  ASSERT_EQ(led.type, "led");
  const auto redAtLed = [&](const std::string& name) {
    auto png = Cairo::ImageSurface::create_from_png((dir_ / name).string());
    // Cairo asks for a flush before a surface's memory is read directly.
    png->flush();
    // From circuit units to pixels: take off the picture's left edge, then apply the default scale
    // of 2. Both pictures must be rendered without --scale for this to hit the LED.
    const int x = static_cast<int>(2 * (led.x - bounds.left));
    const int y = static_cast<int>(2 * (led.y - 10 - bounds.top));
    // Rows lie a stride apart, which may be more than 4 bytes times the width.
    const unsigned char* pixel = png->get_data() + y * png->get_stride() + 4 * x;
    return std::array<int, 3>{pixel[2], pixel[1], pixel[0]};  // B, G, R in memory
  };
  ASSERT_EQ(run({LED_LOOP, "--render", (dir_ / "lit.png").string(), "--ticks", "2"}).status, 0);
  ASSERT_EQ(run({LED_LOOP, "--render", (dir_ / "dark.png").string()}).status, 0);
  const auto lit = redAtLed("lit.png");
  const auto dark = redAtLed("dark.png");
  // White would pass this bound too, so it is the green level that tells a lit body from the
  // background.
  EXPECT_GT(lit[0], 200);
  EXPECT_LT(lit[1], 140);   // a red, not the white background
  EXPECT_GT(dark[1], 200);  // the background shows inside the unlit outline
}

// Status 2 is for arguments that make no sense, 1 for a picture that could not be written.
TEST_F(RenderTool, RefusesWhatItCannotDraw) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  };
  const std::string out = (dir_ / "c.png").string();
  const Case cases[] = {
      {{LED_LOOP, "--render", (dir_ / "c.gif").string()}, 2, "--render: expected a file name"},
      {{LED_LOOP, "--theme", "dark"}, 2, "--theme needs --render"},
      {{LED_LOOP, "--render", out, "--theme", "sepia"}, 2, "--theme: expected light, dark"},
      {{LED_LOOP, "--render", out, "--scale", "0"}, 2, "--scale: expected"},
      {{LED_LOOP, "--grid"}, 2, "--grid needs --render"},
      {{LED_LOOP, "--render", (dir_ / "no-folder" / "c.png").string()}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  }
  // A missing folder is reported, not created on the way.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no-folder"));
}

}  // namespace
}  // namespace sparkbench
