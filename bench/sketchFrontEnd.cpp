// Preprocess, tokenize and parse: the default sketch of a new board and a 2,000-line sketch
// shaped like real ones (globals, defines, helpers, loops, conditions, board calls).
#include <benchmark/benchmark.h>

#include <string>

#include "lib/records/catalogue.hpp"
#include "lib/runtime/parser.hpp"
#include "lib/runtime/preprocessor.hpp"

namespace {

// Times the sketch front end on two inputs, first end to end through parseSketch and then one
// stage at a time. runFrontEnd holds the shared timing loop, while the stage benchmarks feed each
// stage the finished output of the one before it, prepared ahead of their loops. Generated text
// depends on nothing but the loop counter, so runs are comparable.
const std::string& DEFAULT_SKETCH_TEXT = sparkbench::DEFAULT_SKETCH;

std::string largeSketch() {
  std::string text =
      "#include <Wire.h>\n"
      "#define LED_PIN 13\n"
      "#define THRESHOLD 512\n"
      "OledDisplay display(128, 64, &Wire, -1);\n";
  int lines = 4;
  // Counts source lines, not helpers: 4 header lines plus 12 per helper first reaches 2000 after
  // 167 helpers (i = 0 to 166), giving 2008 lines.
  for (int i = 0; lines < 2000; ++i) {
    std::string n = std::to_string(i);
    // The number suffix keeps the globals and functions distinct, such as last0 and level0, then
    // last1 and level1.
    text += "// helper " + n +
            ": blink and report\n"
            "unsigned long last" +
            n +
            " = 0;\n"
            "int level" +
            n +
            "(int pin, const char *label) {\n"
            "  int value = analogRead(pin) * 2 + " +
            n +
            ";\n"
            "  for (int k = 0; k < 4; k++) {\n"
            "    if (value > THRESHOLD && k != 2) { value -= k << 1; } else value++;\n"
            "  }\n"
            "  while (millis() - last" +
            n +
            " < 1000) { delay(10); }\n"
            "  Serial.println(String(label) + \": \" + value);\n"
            "  display.drawPixel(value % 128, (value / 2) % 64, 1);\n"
            "  return value > 0 ? value : -value;\n"
            "}\n";
    // Must equal the newlines appended above, or the sketch misses its intended size.
    lines += 12;
  }
  return text;
}

void runFrontEnd(benchmark::State& state, const std::string& sketch) {
  for (auto _ : state) {
    sparkbench::SketchProgram program = sparkbench::parseSketch(sketch);
    benchmark::DoNotOptimize(program.functions.data());
  }
  // Total source bytes over all iterations, so throughput is comparable between the small and the
  // large sketch.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sketch.size()));
}

void BM_DefaultSketch(benchmark::State& state) {
  runFrontEnd(state, DEFAULT_SKETCH_TEXT);
}
BENCHMARK(BM_DefaultSketch);

void BM_LargeSketch(benchmark::State& state) {
  runFrontEnd(state, largeSketch());
}
BENCHMARK(BM_LargeSketch)->Unit(benchmark::kMicrosecond);

// The stages of the large sketch on their own, to see where the time goes.
void BM_LargeSketchPreprocess(benchmark::State& state) {
  std::string sketch = largeSketch();
  for (auto _ : state) benchmark::DoNotOptimize(sparkbench::preprocessSketch(sketch));
}
BENCHMARK(BM_LargeSketchPreprocess)->Unit(benchmark::kMicrosecond);

void BM_LargeSketchTokenize(benchmark::State& state) {
  // Preprocessed once outside the loop, so only tokenizing is timed.
  std::string text = sparkbench::preprocessSketch(largeSketch());
  for (auto _ : state) benchmark::DoNotOptimize(sparkbench::tokenizeSketch(text));
}
BENCHMARK(BM_LargeSketchTokenize)->Unit(benchmark::kMicrosecond);

void BM_LargeSketchParse(benchmark::State& state) {
  std::vector<sparkbench::Token> tokens =
      sparkbench::tokenizeSketch(sparkbench::preprocessSketch(largeSketch()));
  for (auto _ : state) {
    // A new parser each pass starts again from the first token; its construction is part of the
    // measured time.
    sparkbench::SketchProgram program = sparkbench::SketchParser(tokens).parseProgram();
    benchmark::DoNotOptimize(program.functions.data());
  }
}
BENCHMARK(BM_LargeSketchParse)->Unit(benchmark::kMicrosecond);

// What an unchanged sketch costs each tick: comparing its text with the stored one.
void BM_UnchangedTextComparison(benchmark::State& state) {
  std::string stored = largeSketch();
  // A separate buffer with equal contents, so the comparison can't stop early at a difference.
  std::string incoming = stored;
  for (auto _ : state) benchmark::DoNotOptimize(stored == incoming);
}
BENCHMARK(BM_UnchangedTextComparison);

}  // namespace
