/*
 * Calls board functions directly on a BoardState and checks what they return and what they leave
 * in it: pin drives, the serial log, the text cursor and the display draft. Values go in and come
 * out as SketchValue, so the conversions of text, numbers and stubs are tested along the way. The
 * last test runs a whole sketch through SketchRuntime, because committing a frame shows only
 * across ticks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/runtime/boardApi.hpp"
#include "lib/runtime/sketchRuntime.hpp"

namespace sparkbench {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

SketchValue num(double n) {
  return SketchValue::number(n);
}
SketchValue txt(const char* s) {
  return SketchValue::text(s);
}

SketchValue call(BoardFunction f, BoardState& board, std::vector<SketchValue> args) {
  return callBoardFunction(f, board, args.data(), static_cast<std::uint32_t>(args.size()), nullptr);
}

TEST(RunBoardApi, AnalogAndDigitalReads) {
  struct Case {
    const char* name;
    std::optional<double> volts;  // input of A0; none: not connected
    double analog;                // NaN for NaN
    double digital;
  };
  // The scale is 3.3 volts to 1023: 1.65 gives 511.5, rounded to 512, and 1.6499 gives 511.47,
  // rounded to 511. The digital level is already 1 at half scale itself.
  const Case cases[] = {
      {"half scale", 1.65, 512, 1},   {"one volt", 1.0, 310, 0},
      {"full", 3.3, 1023, 1},         {"above full", 5, 1023, 1},
      {"negative", -1, 0, 0},         {"unconnected", std::nullopt, 0, 0},
      {"just below", 1.6499, 511, 0}, {"not a number", NaN, NaN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardState board;
    if (c.volts) board.pinInputVolts["A0"] = *c.volts;
    const double analog = call(BoardFunction::AnalogRead, board, {txt("A0")}).asNumber();
    if (std::isnan(c.analog)) {
      EXPECT_TRUE(std::isnan(analog));
    } else {
      EXPECT_EQ(analog, c.analog);
    }
    EXPECT_EQ(call(BoardFunction::DigitalRead, board, {txt("A0")}).asNumber(), c.digital);
  }
}

TEST(RunBoardApi, AnalogWriteDrivesAScaledVoltage) {
  struct Case {
    SketchValue value;
    double volts;
  };
  // The value is clamped to 0..255 and scaled to 3.3 volts: 128 / 255 * 3.3 is about 1.65647.
  // Numeric text counts as its number, and other text gives NaN, which passes through the clamp.
  const Case cases[] = {{num(128), 1.656470588235294},
                        {num(127.5), 1.65},
                        {num(300), 3.3},
                        {num(-5), 0},
                        {txt("255"), 3.3},
                        {txt("abc"), NaN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toText(c.value));
    BoardState board;
    call(BoardFunction::AnalogWrite, board, {txt("D5"), c.value});
    const double v = board.pinDriveVolts.at("D5");
    if (std::isnan(c.volts)) {
      EXPECT_TRUE(std::isnan(v));
    } else {
      EXPECT_DOUBLE_EQ(v, c.volts);
    }
  }
}

TEST(RunBoardApi, PinNamesDrivesAndRelease) {
  EXPECT_EQ(toPinName(num(13), nullptr), "D13");
  EXPECT_EQ(toPinName(num(2.5), nullptr), "D2.5");
  EXPECT_EQ(toPinName(txt("A0"), nullptr), "A0");
  EXPECT_EQ(toPinName(SketchValue::stub("LED_BUILTIN"), nullptr), "undefined");

  BoardState board;
  call(BoardFunction::PinMode, board, {num(13), txt("OUTPUT")});
  call(BoardFunction::DigitalWrite, board, {num(13), num(1)});
  call(BoardFunction::DigitalWrite, board, {txt("D2"), txt("HIGH is any truthy value")});
  call(BoardFunction::DigitalWrite, board, {txt("D4"), num(0)});
  EXPECT_EQ(board.pinDriveVolts, (PinValueMap{{"D13", 3.3}, {"D2", 3.3}, {"D4", 0}}));
  // An input mode removes the pin from the map instead of driving it to 0; D4 shows the
  // difference, as it was already at 0.
  call(BoardFunction::PinMode, board, {txt("D2"), txt("INPUT")});
  call(BoardFunction::PinMode, board, {txt("D4"), txt("INPUT_PULLUP")});
  EXPECT_EQ(board.pinDriveVolts, (PinValueMap{{"D13", 3.3}}));

  board.pulseInputs["D3"] = 20 * 58;
  EXPECT_EQ(call(BoardFunction::PulseIn, board, {txt("D3"), num(1)}).asNumber(), 1160);
  EXPECT_EQ(call(BoardFunction::PulseIn, board, {txt("D6")}).asNumber(), 0);
}

TEST(RunBoardApi, SerialLogKeepsTheNewest200Lines) {
  BoardState board;
  for (int i = 0; i < 250; ++i) board.log(std::to_string(i));
  // Of 250 lines the newest 200 stay, so 0 to 49 are dropped and 50 is the oldest left.
  ASSERT_EQ(board.serialLog.size(), SERIAL_LOG_LIMIT);
  EXPECT_EQ(board.serialLog.front(), "50");
  EXPECT_EQ(board.serialLog.back(), "249");
}

TEST(RunBoardApi, TextCursorMovesPastPrintedText) {
  BoardState board;
  call(BoardFunction::DisplaySetTextSize, board, {num(2)});
  call(BoardFunction::DisplaySetCursor, board, {num(10), num(20)});
  call(BoardFunction::DisplayPrint, board, {txt("Hi")});
  ASSERT_EQ(board.oledDraft.textCommands.size(), 1u);
  EXPECT_EQ(board.oledDraft.textCommands[0], (OledTextCommand{10, 20, "Hi", 2, true}));
  // Two characters of 6 pixels at text size 2 move the cursor by 24, from 10 to 34.
  EXPECT_EQ(board.textCursor.x, 34);

  call(BoardFunction::DisplayClear, board, {});
  EXPECT_TRUE(board.oledDraft.textCommands.empty());
  call(BoardFunction::DisplaySetTextColor, board, {num(0), num(1)});
  call(BoardFunction::DisplayPrintln, board, {txt("A")});
  EXPECT_EQ(board.textCursor.x, 0);
  // The cursor stood at y = 20 before the clear, so 8 shows that clearing moved it home before
  // this line was printed.
  EXPECT_EQ(board.textCursor.y, 8);
  EXPECT_FALSE(board.oledDraft.textCommands.back().on);
  call(BoardFunction::DisplayPrint, board, {});
  EXPECT_EQ(board.oledDraft.textCommands.back().text, "undefined");
}

TEST(RunBoardApi, DisplayIsDoubleBuffered) {
  SketchRuntime runtime(R"(
void setup() {
  display.begin();
  display.drawPixel(5, 5, BLACK);
}
void loop() {
  display.display();
  display.fillScreen(SSD1306_WHITE);
  delay(100);
  display.display();
  delay(100);
}
)");
  const OledFramebufferPtr blank = runtime.getOledFramebuffer();
  runtime.tick(0, {});
  // This compares pointers: until a display call commits the draft, the getter hands out the same
  // frame.
  EXPECT_EQ(runtime.getOledFramebuffer(), blank);  // drawn, not yet shown
  EXPECT_EQ(countLitOledPixels(*blank), 0);

  // This tick runs the first part of loop: it shows the pixel drawn in setup, then fills the draft
  // and waits, so the white screen appears only at 200.
  runtime.tick(100, {});
  const OledFramebufferPtr first = runtime.getOledFramebuffer();
  EXPECT_EQ(countLitOledPixels(*first), 1);  // BLACK is a stub, and a stub lights pixels
  EXPECT_EQ(first->pixels[5 * OLED_WIDTH + 5], 1);

  runtime.tick(200, {});
  EXPECT_EQ(countLitOledPixels(*runtime.getOledFramebuffer()), 8192);
  EXPECT_EQ(countLitOledPixels(*first), 1);  // a committed frame never changes
}

}  // namespace
}  // namespace sparkbench
