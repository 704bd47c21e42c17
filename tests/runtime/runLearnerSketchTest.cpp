// The sketches of a first Arduino course, one feature each, with the serial lines a board prints
// for them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/runtime/sketchRuntime.hpp"

namespace sparkbench {
namespace {

// Runs short sketches through `SketchRuntime` and compares the serial lines and the error they
// give with values written out beside them. `inSetup` wraps statements into a whole sketch,
// `runSketch` ticks it at 100 ms steps and gathers the output, and `expectRuns` does so for a
// table of `Case` entries that must end without an error. Tests about faults call `runSketch`
// themselves, and those that look at pin voltages or the screen drive a runtime directly. Each run
// builds its own runtime, so the cases share no state and their order does not matter.
struct SketchRun {
  // Holds the lines of all ticks in the order printed, with no mark of which tick a line came
  // from.
  std::vector<std::string> lines;
  // Holds what the last tick reported. An error that showed in an earlier tick and was gone by the
  // last one would not be seen here.
  std::optional<std::string> error;
};

// setup() runs on the first tick; each later tick runs one loop pass (or waits out a delay).
SketchRun runSketch(const std::string& code, int ticks, const std::string& input = "") {
  // A new runtime per call means that globals, static locals and the random sequence start afresh.
  // The random test relies on this when it runs one sketch twice and compares the results.
  SketchRuntime runtime(code);
  SketchRun run;
  for (int i = 0; i < ticks; ++i) {
    // Input goes in just before the second tick, after setup() has run, so setup() sees an empty
    // serial buffer and the first loop pass sees all of the text. With `ticks` at 1 the input is
    // never sent.
    if (i == 1 && !input.empty()) runtime.sendSerialInput(input);
    // The times are 0, 100, 200 ms and so on, so the first loop pass runs at 100 ms. The case that
    // prints millis() and micros() expects "100" and "100000" for that reason.
    SketchTickResult r = runtime.tick(i * 100.0, {});
    // Moving the strings is fine because `r` belongs to this pass of the loop and its log is not
    // read again.
    for (std::string& line : r.serialLog) run.lines.push_back(std::move(line));
    // Overwritten on every tick, with no early stop on an error: the remaining ticks still run and
    // the last one decides the result.
    run.error = r.error;
  }
  return run;
}

// Each sketch prints from setup() alone, so one tick runs it whole.
std::string inSetup(const std::string& body, const std::string& before = "") {
  return before + "\nvoid setup() {\n" + body + "\n}\nvoid loop() {}\n";
}

// One row of a table for `expectRuns`. The two fields with defaults come last so that a row can
// stop after its lines; a row that sets `input` must also give `ticks`.
struct Case {
  const char* name;
  std::string code;
  std::vector<std::string> lines;
  // One tick is enough for a sketch that prints from setup() alone. A sketch whose loop() matters
  // needs at least 2.
  int ticks = 1;
  // Needs `ticks` of 2 or more to have an effect, since `runSketch` sends it before the second
  // tick.
  std::string input = "";
};

// Checks each row for a clean end and for exactly the listed lines, so a notice that the simulator
// adds to the log would also fail the row. The checks are EXPECTs, so one failing row does not
// hide the rows after it.
void expectRuns(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // All rows fail at the same two source lines below, so the name in the trace is what tells
    // them apart.
    SCOPED_TRACE(c.name);
    const SketchRun run = runSketch(c.code, c.ticks, c.input);
    EXPECT_EQ(run.error, std::nullopt);
    EXPECT_EQ(run.lines, c.lines);
  }
}

// The map() rows fix where the rounding happens. map(100, 0, 1023, 255, 0) scales to 100 * -255 /
// 1023 = -24.9, which is cut to -24 before 255 is added, giving 231; cutting after the addition
// would give 230. In the same way map(-5, 0, 10, 0, 3) is -1.5 cut to -1, not rounded down to -2.
TEST(LearnerSketches, BoardLibrary) {
  // In the bits row x goes from 8 (bit 3) to 9 (bit 0 as well) to 1 (bit 3 cleared), and 0x1234
  // splits into 0x34 = 52 and 0x12 = 18. The millis() row takes two ticks because its printing is
  // in loop(). The last row declares `max` as a variable and `map` with one parameter, and both
  // must win over the library's names.
  expectRuns({
      {"map", inSetup("Serial.println(map(512, 0, 1023, 0, 255));"), {"127"}},
      {"map with a reversed range",
       inSetup("Serial.println(map(0, 0, 1023, 255, 0)); Serial.println(map(1023, 0, 1023, 255, "
               "0)); Serial.println(map(100, 0, 1023, 255, 0));"),
       {"255", "0", "231"}},
      {"map truncates toward zero", inSetup("Serial.println(map(-5, 0, 10, 0, 3));"), {"-1"}},
      {"constrain min max abs sq",
       inSetup("Serial.println(constrain(300, 0, 255)); Serial.println(constrain(-4, 0, 255));"
               "Serial.println(min(3, 7)); Serial.println(max(3, 7)); Serial.println(abs(-4));"
               "Serial.println(sq(5));"),
       {"255", "0", "3", "7", "4", "25"}},
      {"sqrt pow sin floor ceil round",
       inSetup(
           "Serial.println(sqrt(16)); Serial.println(pow(2, 10)); Serial.println(sin(0));"
           "Serial.println(floor(2.7)); Serial.println(ceil(2.1)); Serial.println(round(2.5));"),
       {"4", "1024", "0", "2", "3", "3"}},
      {"bits",
       inSetup("int x = 0; bitSet(x, 3); Serial.println(x); bitWrite(x, 0, 1); Serial.println(x);"
               "bitClear(x, 3); Serial.println(x); Serial.println(bitRead(5, 2));"
               "Serial.println(bit(4)); Serial.println(lowByte(0x1234)); "
               "Serial.println(highByte(0x1234));"),
       {"8", "9", "1", "1", "16", "52", "18"}},
      {"character tests",
       inSetup("Serial.println(isDigit('7')); Serial.println(isAlpha('7'));"
               "Serial.println(isUpperCase('Q')); Serial.println(isSpace(' '));"),
       {"true", "false", "true", "true"}},
      {"LED_BUILTIN is pin 2", inSetup("Serial.println(LED_BUILTIN);"), {"2"}},
      {"millis and micros are whole numbers",
       "void setup() {}\nvoid loop() { Serial.println(millis()); Serial.println(micros()); "
       "delay(1000); }\n",
       {"100", "100000"},
       2},
      {"F() is its text", inSetup("Serial.println(F(\"hello\"));"), {"hello"}},
      {"a library name the sketch declares is its own",
       "int max = 3;\nint map(int a) { return a * 2; }\nvoid setup() { Serial.println(max); "
       "Serial.println(map(4)); }\nvoid loop() {}\n",
       {"3", "8"}},
  });
}

TEST(LearnerSketches, RandomIsTheSameForTheSameSketch) {
  // Prints seven lines: five draws below 10, one from the range 5 to 8, and one after reseeding.
  // The indices used below follow this order.
  const std::string code = inSetup(
      "for (int i = 0; i < 5; i++) Serial.println(random(10));"
      "Serial.println(random(5, 8)); randomSeed(42); Serial.println(random(1000));");
  const SketchRun first = runSketch(code, 1);
  const SketchRun second = runSketch(code, 1);
  // An ASSERT, because the code below reads lines by index and calls back(), which would be
  // undefined on a shorter list.
  ASSERT_EQ(first.lines.size(), 7u);
  EXPECT_EQ(first.lines, second.lines);
  // The upper bound of random() is exclusive: random(10) may give 0 to 9, and random(5, 8) further
  // down may give 5, 6 or 7.
  for (int i = 0; i < 5; ++i) {
    const int n = std::stoi(first.lines[static_cast<std::size_t>(i)]);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 10);
  }
  const int ranged = std::stoi(first.lines[5]);
  EXPECT_GE(ranged, 5);
  EXPECT_LT(ranged, 8);
  // Another seed gives another sequence; the same seed the same one.
  const SketchRun reseeded = runSketch(inSetup("randomSeed(42); Serial.println(random(1000));"), 1);
  // The first sketch has drawn six numbers before randomSeed(42) and this one none, yet the next
  // value must match. Seeding therefore has to replace the generator's whole state, not mix into
  // it.
  EXPECT_EQ(reseeded.lines.back(), first.lines.back());
  const SketchRun other = runSketch(inSetup("randomSeed(7); Serial.println(random(1000));"), 1);
  // Two seeds could by chance give the same value out of 1000. The check holds for the seeds 42
  // and 7 with the present generator, so a change to either may need another pair.
  EXPECT_NE(other.lines.back(), first.lines.back());
}

// Searches count from 0. In "abcabc" the text "bc" starts at 1 and 4, so lastIndexOf from position
// 3 finds 1. Replacing "aa" by "b" in "aaaaa" takes matches from the left without overlap: two
// pairs become "bb" and one "a" is left, hence "bba". Writing '\0' into a char array ends its text
// there, so "Hello" becomes "He".
TEST(LearnerSketches, StringMethods) {
  // The edge cases must give a value, not a fault: substring(4, 1) swaps its ends and gives "ell",
  // substring(2, 99) stops at the end of the text, charAt(9) is empty, and toInt() on "abc" is 0.
  // `t + u` printing "aXab" shows that `u` was a copy, untouched by the later write to `t`.
  expectRuns({
      {"constructor forms",
       "String top(\"t\");\nvoid setup() {\n  String s(\"x\"); String n(42); String h(255, HEX);"
       " int k(7);\n  Serial.println(top + s + n + h + k);\n}\nvoid loop() {}\n",
       {"tx42FF7"}},
      {"searches from a position",
       inSetup(
           "String r = \"abcabc\"; Serial.println(r.lastIndexOf(\"bc\", 3));"
           " Serial.println(r.lastIndexOf(\"bc\")); Serial.println(r.indexOf(\"bc\", 2));"
           " Serial.println(r.lastIndexOf(\"abc\", 0)); Serial.println(r.lastIndexOf(\"x\"));"
           " Serial.println(r.indexOf(\"c\", 9)); String a = \"aaaaa\"; a.replace(\"aa\", \"b\");"
           " Serial.println(a);"),
       {"1", "4", "4", "0", "-1", "-1", "bba"}},
      {"one character written",
       inSetup("char msg[] = \"hello\"; msg[0] = 'H'; Serial.println(msg); String t = \"ab\";"
               " String u = t; t[1] = 'X'; Serial.println(t + u); msg[2] = '\\0';"
               " Serial.println(msg); char buf[4] = \"\"; buf[0] = 'o'; buf[1] = 107;"
               " buf[2] = 0; Serial.println(buf); char names[2][8] = {\"ann\", \"bo\"};"
               " names[1][0] = 'B'; Serial.println(names[1]); int a[2]; a[1] = 5;"
               " Serial.println(a[1]);"),
       {"Hello", "aXab", "He", "ok", "Bo", "5"}},
      {"length indexOf substring toInt charAt",
       inSetup("String s = \"hello\"; Serial.println(s.length()); Serial.println(s.indexOf(\"l\"));"
               "Serial.println(s.substring(1, 3)); Serial.println(s.charAt(1));"
               "String n = \"42abc\"; Serial.println(n.toInt());"),
       {"5", "2", "el", "e", "42"}},
      {"edge cases",
       inSetup(
           "String s = \"hello\"; Serial.println(s.indexOf(\"z\"));"
           "Serial.println(s.indexOf('l', 3)); Serial.println(s.lastIndexOf('l'));"
           "Serial.println(s.substring(3)); Serial.println(s.substring(4, 1));"
           "Serial.println(s.substring(2, 99)); Serial.println(s.charAt(9) == \"\");"
           "Serial.println(String(\"abc\").toInt()); Serial.println(String(\" 2.5x\").toFloat());"),
       {"-1", "3", "3", "lo", "ell", "llo", "true", "0", "2.5"}},
      {"comparisons",
       inSetup(
           "String s = \"Hello\"; Serial.println(s.equals(\"Hello\"));"
           "Serial.println(s.equalsIgnoreCase(\"hELLO\")); Serial.println(s.startsWith(\"He\"));"
           "Serial.println(s.endsWith(\"lo\")); Serial.println(s.endsWith(\"Hello!\"));"),
       {"true", "true", "true", "true", "false"}},
      {"methods that change the String",
       inSetup("String s = \"  Hi there \"; s.trim(); Serial.println(s + \"|\");"
               "s.toUpperCase(); Serial.println(s); s.toLowerCase(); Serial.println(s);"
               "s.replace(\"e\", \"3\"); Serial.println(s); s.concat(\"!\"); s.concat(5);"
               "Serial.println(s); s.remove(2); Serial.println(s);"),
       {"Hi there|", "HI THERE", "hi there", "hi th3r3", "hi th3r3!5", "hi"}},
      {"a String in a struct and an array changes in place",
       "struct P { String name; };\nString names[2] = {\"ab\", \"cd\"};\nvoid setup() { P p; "
       "p.name = \"xy\"; p.name.toUpperCase(); names[1].toUpperCase(); Serial.println(p.name); "
       "Serial.println(names[1]); }\nvoid loop() {}\n",
       {"XY", "CD"}},
      {"String() and its bases",
       inSetup("Serial.println(String(42) + \"!\"); Serial.println(String(255, HEX));"
               "Serial.println(String(5, BIN)); Serial.println(String(3.14159, 2));"),
       {"42!", "FF", "101", "3.14"}},
      {"length without parentheses still works",
       inSetup("String s = \"abc\"; Serial.println(s.length);"),
       {"3"}},
  });
}

// A line is complete when a line feed arrives, whether from println() or from inside a text:
// print("one\ntwo") followed by println("!") gives "one" and "two!". Output from write(), print()
// and printf() collects on the same open line until then. A negative number in base 16 is shown as
// 32 bits, so -1 prints as FFFFFFFF.
TEST(LearnerSketches, SerialOutput) {
  expectRuns({
      {"bases and digits",
       inSetup("Serial.println(255, HEX); Serial.println(5, BIN); Serial.println(8, OCT);"
               "Serial.println(42, DEC); Serial.println(3.14159, 2); Serial.println(-1, HEX);"
               "Serial.print(10, HEX); Serial.println();"),
       {"FF", "101", "10", "42", "3.14", "FFFFFFFF", "A"}},
      {"printf",
       inSetup("Serial.printf(\"%d\\n\", 5); Serial.printf(\"x=%3d|%-4s|%.2f|%x|%c%%\\n\", 7, "
               "\"ab\", 2.5, 255, 'Z');"),
       {"5", "x=  7|ab  |2.50|ff|Z%"}},
      {"write and escapes",
       inSetup("Serial.write(65); Serial.write(\"BC\"); Serial.print(\"\\n\");"
               "Serial.println(\"a\\tb\");"),
       {"ABC", "a\tb"}},
      {"a line feed in a text ends the line",
       inSetup("Serial.print(\"one\\ntwo\"); Serial.println(\"!\");"),
       {"one", "two!"}},
  });
}

// In the first row the elements end as 12, 3 * 10 = 30 and 4 + 1 = 5, which sum to 47. In the
// two-dimensional row 1 to 6 add up to 21, and changing the 2 to a 9 makes 28. sizeof on "hi" is 3
// because the closing zero character counts. The last row expects the function's writes to show in
// the caller's array, unlike a struct, which is passed as a copy.
TEST(LearnerSketches, Arrays) {
  expectRuns({
      {"initialised, sized and counted",
       "int leds[3] = {2, 3, 4};\nint pins[] = {7, 8, 9, 10};\nvoid setup() {\n"
       "  Serial.println(leds[1]); Serial.println(sizeof(pins) / sizeof(pins[0]));\n"
       "  int sum = 0; for (int i = 0; i < 4; i++) sum += pins[i]; Serial.println(sum);\n"
       "  leds[0] = 12; leds[2]++; leds[1] *= 10; Serial.println(leds[0] + leds[1] + leds[2]);\n"
       "}\nvoid loop() {}\n",
       {"3", "4", "34", "47"}},
      {"missing values are zero",
       inSetup("int a[4] = {1}; Serial.println(a[3]); long b[2];"
               " Serial.println(b[1]);"),
       {"0", "0"}},
      {"two dimensions",
       inSetup("int m[2][3] = {{1, 2, 3}, {4, 5, 6}}; Serial.println(m[1][2]);"
               "m[0][1] = 9; Serial.println(m[0][1]); Serial.println(sizeof(m) / sizeof(m[0]));"
               "int total = 0; for (int r = 0; r < 2; r++) for (int c = 0; c < 3; c++) total += "
               "m[r][c]; Serial.println(total);"),
       {"6", "9", "2", "28"}},
      {"a char array is a text",
       inSetup("char msg[] = \"hi\"; Serial.println(msg); Serial.println(msg[1]);"
               "Serial.println(sizeof(msg)); char names[2][8] = {\"ann\", \"bo\"};"
               "Serial.println(names[1]);"),
       {"hi", "i", "3", "bo"}},
      {"sums of elements, of numbers and of texts",
       inSetup("long a[3] = {1, 2, 3}; long s = 0; for (int i = 0; i < 3; i++) s += a[i];"
               " Serial.println(s); String w[2] = {\"a\", \"b\"}; String t = \"<\";"
               " for (int i = 0; i < 2; i++) t += w[i]; Serial.println(t); float f = 0.5;"
               " for (int i = 0; i < 3; i++) f += a[i]; Serial.println(f);"),
       {"6", "<ab", "6.5"}},
      {"an array passed to a function is the same array",
       "void fill(int a[], int n) { for (int i = 0; i < n; i++) a[i] = i * i; }\n"
       "int sq[4];\nvoid setup() { fill(sq, 4); Serial.println(sq[3]); }\nvoid loop() {}\n",
       {"9"}},
  });
}

// Covers a read, a write, a write into a String and a read inside a summing loop, since each must
// stop with the same wording and the right line. The message names the variable, the element count
// and the valid range.
TEST(LearnerSketches, IndexOutOfRangeStopsTheSketchAtItsLine) {
  const SketchRun run = runSketch(
      "int leds[3] = {2, 3, 4};\nvoid setup() {\n  int i = 3;\n"
      "  Serial.println(leds[i]);\n}\nvoid loop() {}\n",
      1);
  EXPECT_EQ(run.error, "Line 4: index 3 is outside 'leds', which has 3 elements (0 to 2)");
  const SketchRun write = runSketch(inSetup("int a[2]; a[-1] = 5;"), 1);
  EXPECT_EQ(write.error, "Line 3: index -1 is outside 'a', which has 2 elements (0 to 1)");
  // "ab" counts as 3 elements because its end position is included, in line with sizeof on a char
  // array, so 2 is the highest index named.
  const SketchRun text = runSketch(inSetup("String t = \"ab\"; t[5] = 'x';"), 1);
  EXPECT_EQ(text.error, "Line 3: index 5 is outside 't', which has 3 elements (0 to 2)");
  const SketchRun sum = runSketch(
      "int a[2] = {1, 2};\nvoid setup() {\n  long s = 0;\n"
      "  for (int i = 0; i <= 2; i++) s += a[i];\n}\nvoid loop() {}\n",
      1);
  EXPECT_EQ(sum.error, "Line 4: index 2 is outside 'a', which has 2 elements (0 to 1)");
}

TEST(LearnerSketches, ControlFlow) {
  expectRuns({
      {"switch with fall-through and default",
       inSetup("for (int x = 0; x < 4; x++) { switch (x) { case 0: Serial.println(\"zero\");"
               " case 1: Serial.println(\"zero or one\"); break; case 2: Serial.println(\"two\");"
               " break; default: Serial.println(\"other\"); } }"),
       {"zero", "zero or one", "zero or one", "two", "other"}},
      {"switch on characters",
       inSetup("char c = 'b'; switch (c) { case 'a': Serial.println(1); "
               "break; case 'b': Serial.println(2); break; }"),
       {"2"}},
      {"do while runs once at least",
       inSetup("int n = 10; do { Serial.println(n); n++; } while (n < 3);"),
       {"10"}},
      {"break and continue",
       inSetup("for (int i = 0; i < 10; i++) { if (i % 2) continue; if (i > 5) break; "
               "Serial.println(i); } int k = 0; while (true) { k++; if (k == 3) break; } "
               "Serial.println(k); int j = 0; do { j++; if (j < 5) continue; break; } while "
               "(true); Serial.println(j);"),
       {"0", "2", "4", "3", "5"}},
      {"for loops counting down, never entered, and to a bound",
       inSetup("for (int i = 3; i > 0; i--) { if (i == 2) continue; Serial.println(i); }"
               " for (int i = 5; i < 3; i++) Serial.println(\"never\"); int n = 0;"
               " for (int i = 0; i <= 4; i++) n += i; Serial.println(n);"
               " for (float x = 0.5; x != 3.5; x++) n++; Serial.println(n);"),
       {"3", "1", "10", "13"}},
      {"break leaves only the inner loop",
       inSetup("for (int a = 0; a < 3; a++) { for (int b = 0; b < 3; b++) { if (b == 1) break; "
               "Serial.println(a * 10 + b); } }"),
       {"0", "10", "20"}},
  });
}

// Assigning a struct copies it: changing b.x leaves a.x at 1, and changing c.y leaves b.y at 2. In
// the defaults row `{4}` sets the first field alone and `on` keeps its default. "red0-11" is the
// joined text of "red", 0 (a field without a default), -1 and HIGH, which is 1. After `ON = 5` the
// enum counts on, so FAST is 6.
TEST(LearnerSketches, StructsEnumsAndDeclarations) {
  expectRuns({
      {"struct fields and copies",
       "struct Point { int x; int y; };\nPoint a = {1, 2};\nvoid setup() {\n  Point b = a;\n"
       "  b.x = 10;\n  Serial.println(a.x);\n  Serial.println(b.x + b.y);\n  Point c;\n"
       "  Serial.println(c.y);\n  c = b; c.y = 7; Serial.println(b.y);\n}\nvoid loop() {}\n",
       {"1", "12", "0", "2"}},
      {"a struct passed to a function is a copy",
       "struct P { int v; };\nvoid bump(P p) { p.v = 99; }\nvoid setup() { P p = {1}; bump(p); "
       "Serial.println(p.v); }\nvoid loop() {}\n",
       {"1"}},
      {"an array of structs",
       "struct Led { int pin; bool on; };\nLed leds[2] = {{2, true}, {4, false}};\nvoid setup() "
       "{ leds[1].pin = 5; Serial.println(leds[1].pin); Serial.println(leds[0].on); }\nvoid loop() "
       "{}\n",
       {"5", "true"}},
      {"enum values count from 0",
       "enum Mode { OFF, BLINK, ON = 5, FAST };\nMode m = BLINK;\nvoid setup() { "
       "Serial.println(m); Serial.println(FAST); }\nvoid loop() {}\n",
       {"1", "6"}},
      {"struct field defaults",
       "struct Led { int pin = 13; bool on = true; String name = \"red\"; int level; int low = "
       "-1; int mode = HIGH; };\nLed a;\nvoid setup() {\n  Led b = {4};\n"
       "  Serial.println(a.pin); Serial.println(b.pin); Serial.println(b.on);"
       " Serial.println(a.name + a.level + a.low + a.mode);\n}\nvoid loop() {}\n",
       {"13", "4", "true", "red0-11"}},
      {"static locals keep their value",
       "int next() { static int n = 0; n++; return n; }\nvoid setup() { next(); next(); "
       "Serial.println(next()); }\nvoid loop() {}\n",
       {"3"}},
      {"several declarators",
       inSetup("int a = 1, b = 2, c; Serial.println(a + b); c = a;"
               " Serial.println(c);"),
       {"3", "1"}},
  });
}

// An explicit cast converts and a declaration does not: (byte)300 is 300 - 256 = 44, while `byte b
// = 300` keeps 300 and `int x = 7 / 2` keeps 3.5. Making declarations convert would change what
// these sketches print. In the bitwise row x goes 1, 5, 4, 2, 8, 4. SQUARE(3 + 1) is 16 thanks to
// the parentheses in the macro's own text, and MAX2(2, SQUARE(2)) needs the inner macro expanded
// as well.
TEST(LearnerSketches, CastsOperatorsAndLiterals) {
  expectRuns({
      {"casts truncate toward zero",
       inSetup("Serial.println((int)3.7); Serial.println(int(-3.7)); Serial.println((long)2.5);"
               "Serial.println((float)7 / 2); Serial.println((byte)300); Serial.println((byte)-1);"
               "Serial.println((int)'A'); Serial.println((char)66);"),
       {"3", "-3", "2", "3.5", "44", "255", "65", "B"}},
      {"declared types change no value",
       inSetup("byte b = 300; int x = 7 / 2; Serial.println(b);"
               " Serial.println(x);"),
       {"300", "3.5"}},
      {"bitwise operators",
       inSetup("Serial.println(~5); int x = 1; x |= 4; Serial.println(x); x &= 4;"
               " Serial.println(x); x ^= 6; Serial.println(x); x <<= 2; Serial.println(x);"
               " x >>= 1; Serial.println(x);"),
       {"-6", "5", "4", "2", "8", "4"}},
      {"number literals",
       inSetup("Serial.println(0b101); Serial.println(B101); Serial.println(1e3);"
               " Serial.println(10UL); Serial.println(2.5e-1);"),
       {"5", "5", "1000", "10", "0.25"}},
      {"function-like macros",
       "#define SQUARE(x) ((x) * (x))\n#define MAX2(a, b) ((a) > (b) ? (a) : (b))\n"
       "void setup() { Serial.println(SQUARE(3 + 1)); Serial.println(MAX2(2, SQUARE(2))); }\n"
       "void loop() {}\n",
       {"16", "4"}},
  });
}

// Three ticks give setup(), a loop pass that reads the input, and one that finds nothing left and
// must print nothing. In the second row readStringUntil(' ') takes "led" and drops the space,
// parseInt() skips the "x" and reads 42, and the line feed stays behind, so readString() has
// length 1. The "-1" and "0" come from setup(), before the input arrives.
TEST(LearnerSketches, SerialInputIsReadInLoop) {
  expectRuns({
      {"read byte by byte",
       "void setup() { Serial.begin(9600); }\nvoid loop() {\n  while (Serial.available() > 0) {\n"
       "    char c = Serial.read();\n    if (c == '\\n') { Serial.println(\"<end>\"); } else {"
       " Serial.print(c); }\n  }\n}\n",
       {"hi<end>"},
       3,
       "hi\n"},
      {"readStringUntil, parseInt and an empty input",
       "void setup() { Serial.println(Serial.read()); Serial.println(Serial.available()); }\n"
       "void loop() {\n  if (Serial.available()) {\n    String name = "
       "Serial.readStringUntil(' ');\n    int n = Serial.parseInt();\n    Serial.println(name + "
       "\"=\" + n);\n    Serial.println(Serial.readString().length());\n  }\n}\n",
       {"-1", "0", "led=42", "1"},
       3,
       "led x42\n"},
  });
}

// A learner's slips, each named where it is in words a beginner understands.
TEST(LearnerSketches, MistakesAreNamed) {
  // A table type of its own, because `expectRuns` accepts no error and most of these rows end in
  // one.
  struct Mistake {
    const char* name;
    std::string code;
    // Compared as a whole text, so the place of the line number matters: some messages start with
    // "Line N:" and others end in "(line N)". The row with Wire has nullopt, as a stubbed library
    // is no error.
    std::optional<std::string> error;
    // Includes the "[sim]" notices. It is empty for a sketch that does not compile, since none of
    // its code runs.
    std::vector<std::string> lines;
  };
  const Mistake mistakes[] = {
      {"a level in lower case",
       "void setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n  digitalWrite(D13, low);\n}\n",
       "Line 3: 'low' is not defined \u2014 did you mean LOW?",
       {"[sim] 'low' is not defined \u2014 did you mean LOW? (line 3)"}},
      {"a function in the wrong case",
       "void setup() {\n  digitalwrite(D13, HIGH);\n}\nvoid loop() {}\n",
       "Line 2: 'digitalwrite' \u2014 did you mean digitalWrite?",
       {"[sim] 'digitalwrite' \u2014 did you mean digitalWrite? (line 2)"}},
      {"a misspelt function of the sketch",
       "void setup() {}\nvoid loop() {\n  lopp();\n}\n",
       "Line 3: 'lopp' \u2014 did you mean loop?",
       {"[sim] 'lopp' \u2014 did you mean loop? (line 3)"}},
      {"a variable that is not declared",
       "int count = 0;\nvoid setup() {}\nvoid loop() {\n  Serial.println(counter);\n}\n",
       "Line 4: 'counter' is not defined \u2014 did you mean count?",
       {"[sim] 'counter' is not defined \u2014 did you mean count? (line 4)"}},
      {"a slip stored to, and one in a function never called",
       "int count = 0;\nvoid unused() { Count = 1; }\nvoid setup() { Serial.println(1); }\n"
       "void loop() {\n  Count = 2;\n}\n",
       "Line 5: 'Count' is not defined \u2014 did you mean count?",
       {"[sim] 'Count' is not defined \u2014 did you mean count? (line 2)", "1"}},
      {"a library name stays a stub",
       "#include <Wire.h>\nvoid setup() { Wire.begin(); }\nvoid "
       "loop() {}\n",
       std::nullopt,
       {"[sim] 'Wire' is not simulated \u2014 calls are no-ops."}},
      {"a missing '}' after setup",
       "void setup() {\n  pinMode(2, OUTPUT);\n\nvoid loop() {\n  digitalWrite(2, HIGH);\n}\n",
       "Line 1: the '{' on line 1 is never closed \u2014 add a '}' where its block ends",
       {}},
      {"an unclosed text",
       "void setup() {\n  Serial.println(\"hello);\n}\nvoid loop() {\n  delay(10);\n}\n",
       "Line 2: this text is never closed \u2014 add a \" at its end",
       {}},
      {"a missing ';'",
       "void setup() {\n  int x = 5\n  Serial.println(x);\n}\nvoid loop() {}\n",
       "Line 2: missing ';' at the end of this line",
       {}},
      {"a field default that is no value as written",
       "struct P {\n  long t = millis();\n};\nvoid setup() {}\nvoid loop() {}\n",
       "the default of 't' in 'P' must be a number, a text, true or false (line 2)",
       {}},
      {"break outside a loop",
       "void setup() {\n  break;\n}\nvoid loop() {}\n",
       "'break' belongs inside a loop or a 'switch' (line 2)",
       {}},
  };
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.name);
    // Two ticks let setup() and the first loop pass both run, so a slip in either is reached. For
    // a slip in setup() or a failed compile, this also shows that the error is still reported on
    // the second tick.
    const SketchRun run = runSketch(m.code, 2);
    EXPECT_EQ(run.error, m.error);
    EXPECT_EQ(run.lines, m.lines);
  }
}

// A slip stops the sketch where it is used instead of acting as a stub: the LED written with
// `low` is never driven high.
TEST(LearnerSketches, ASlipDrivesNoPin) {
  // Driven directly, because `SketchRun` keeps no pin voltages.
  SketchRuntime runtime(
      "void setup() { pinMode(D13, OUTPUT); digitalWrite(D13, LOW); }\n"
      "void loop() {\n  digitalWrite(D13, low);\n}\n");
  // Setup has to drive the pin low first, so that there is an entry to compare with after the
  // fault; at() would throw if the pin had none.
  EXPECT_EQ(runtime.tick(0, {}).pinDriveVolts.at("D13"), 0.0);
  const SketchTickResult r = runtime.tick(100, {});
  EXPECT_EQ(r.error, "Line 3: 'low' is not defined \u2014 did you mean LOW?");
  // The tick that faults still reports the drives, and D13 must keep the level that setup() gave
  // it.
  EXPECT_EQ(r.pinDriveVolts.at("D13"), 0.0);
}

TEST(LearnerSketches, OledExampleStartsAndHalts) {
  const std::string code =
      "#include <Adafruit_SSD1306.h>\n"
      "Adafruit_SSD1306 display(128, 64, &Wire, -1);\n"
      "void setup() {\n"
      "  Serial.begin(115200);\n"
      "  if (!display.begin(SSD1306_SWITCHCAPVCC, 0x3C)) {\n"
      "    Serial.println(F(\"SSD1306 allocation failed\"));\n"
      "    for (;;);\n"
      "  }\n"
      "  Serial.println(display.width());\n"
      "  display.setRotation(1);\n"
      "  Serial.println(display.width());\n"
      "  display.fillCircle(10, 10, 5, SSD1306_WHITE);\n"
      "  display.drawTriangle(0, 0, 10, 0, 5, 8, SSD1306_WHITE);\n"
      "  display.fillTriangle(0, 0, 10, 0, 5, 8, SSD1306_WHITE);\n"
      "  display.drawRoundRect(0, 0, 20, 10, 3, SSD1306_WHITE);\n"
      "  display.fillRoundRect(0, 0, 20, 10, 3, SSD1306_WHITE);\n"
      "  display.drawFastHLine(0, 5, 10, SSD1306_WHITE);\n"
      "  display.drawFastVLine(5, 0, 10, SSD1306_WHITE);\n"
      "  display.invertDisplay(true);\n"
      "  display.display();\n"
      "  for (;;);\n"
      "}\n"
      "void loop() { Serial.println(\"never\"); }\n";
  SketchRuntime runtime(code);
  std::vector<std::string> lines;
  // The second and third ticks show that a halted sketch stays halted: loop() prints nothing and
  // the notice is not repeated. An empty endless loop must also not count as too much work, so the
  // error is checked on every tick and not just the last.
  for (int i = 0; i < 3; ++i) {
    SketchTickResult r = runtime.tick(i * 100.0, {});
    EXPECT_EQ(r.error, std::nullopt);
    lines.insert(lines.end(), r.serialLog.begin(), r.serialLog.end());
  }
  // The width changes from 128 to 64 because setRotation(1) turns the screen by a quarter, which
  // swaps its sides.
  EXPECT_EQ(lines, (std::vector<std::string>{"128", "64",
                                             "[sim] the sketch stopped on purpose (line 21)"}));
  // Inverted: most of the screen is lit, the drawn figures are dark.
  const OledFramebufferPtr frame = runtime.getOledFramebuffer();
  // The screen has 128 * 64 = 8192 pixels, so more than 4096 must be lit. The figures cover far
  // less than half of it, and without the inversion the count would stay below that bound.
  EXPECT_GT(countLitOledPixels(*frame), 128 * 64 / 2);
}

}  // namespace
}  // namespace sparkbench
