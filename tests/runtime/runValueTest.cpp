/*
 * Checks how sketch values convert, combine and compare: numbers to text and back, truthiness,
 * wrapping to 32 bits, binary operators, loose equality and the sharing of text between copies.
 * Most tests walk a table of inputs with expected results and name the row in a trace, so a
 * failure points at its case. Values are built with the small num and txt helpers. Where stubs
 * matter, a reporter is passed into the conversions to record which uses are announced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/runtime/sketchValue.hpp"

namespace sparkbench {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// NaN is unequal to itself, so tables that expect it are checked through std::isnan instead of
// EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

SketchValue num(double n) {
  return SketchValue::number(n);
}
SketchValue txt(const char* s) {
  return SketchValue::text(s);
}

// Keeps a label for each report, repeats included, so the length of the list is the number of
// reports made.
struct CountingReporter : StubReporter {
  std::vector<std::string> labels;
  void reportStub(const StubObject& stub) override { labels.push_back(stub.label); }
};

// The text has just enough digits to read back as the same double, which is why 0.1 + 0.2 needs
// seventeen. Plain digits are used from 0.000001 up to below 1e21, and exponent form outside that
// range. Minus zero loses its sign.
TEST(RunValues, NumberToTextUsesShortestRoundTripForm) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {
      {3, "3"},
      {3.5, "3.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-0.0, "0"},
      {-2.5, "-2.5"},
      {NaN, "NaN"},
      {INF, "Infinity"},
      {-INF, "-Infinity"},
      {123456789012345680000.0, "123456789012345680000"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {100, "100"},
      {0.5, "0.5"},
      {2147483648.0, "2147483648"},
      // Either side of where the plain layout ends.
      {999999999999999.9, "999999999999999.9"},
      {1e15, "1000000000000000"},
      {9.5e-7, "9.5e-7"},
      {2222.42499999993, "2222.42499999993"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(numberToText(c.in), c.out);
  }
}

// The whole text must be one numeral once surrounding white space is gone, so "12px" is NaN rather
// than 12. Blank text counts as 0.
TEST(RunValues, TextToNumberReadsNumeralsOnly) {
  struct Case {
    const char* in;
    double out;
  };
  // Prefixed numerals take no sign, so "-0x10" is NaN while "-3.5" is fine. Values too large
  // become infinity and values too small become 0. The no-break space literal is split before the
  // 8 because a hex escape takes in every hex digit that follows it.
  const Case cases[] = {
      {"", 0},
      {"  \t\n", 0},
      {" 42 ", 42},
      {"-3.5", -3.5},
      {"+7", 7},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"2E-2", 0.02},
      {"0x1F", 31},
      {"0o17", 15},
      {"0b101", 5},
      {"Infinity", INF},
      {"-Infinity", -INF},
      {"1e400", INF},
      {"-1e400", -INF},
      {"1e-400", 0},
      {"007", 7},
      {"\xC2\xA0"
       "8\xE2\x80\x83",
       8},  // no-break space and em space around
      {"abc", NaN},
      {"12px", NaN},
      {"-0x10", NaN},
      {"0x", NaN},
      {"1e", NaN},
      {".", NaN},
      {"inf", NaN},
      {"1 2", NaN},
      {"0b102", NaN},
      {"--1", NaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const double got = textToNumber(c.in);
    if (std::isnan(c.out)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      EXPECT_EQ(got, c.out);
    }
  }
}

// Truthiness does not follow from the number: text "0" converts to 0 yet is true, because only
// empty text is false. Having no value gives NaN, whereas null gives 0.
TEST(RunValues, ConversionsOfEveryKind) {
  // A stub is true in a condition but has no number and reads as "undefined" in text.
  const SketchValue stub = SketchValue::stub("Servo s");
  struct Case {
    const char* name;
    SketchValue v;
    bool truthy;
    double number;  // NaN for NaN
    const char* text;
  };
  const Case cases[] = {
      {"true", SketchValue::boolean(true), true, 1, "true"},
      {"false", SketchValue::boolean(false), false, 0, "false"},
      {"zero", num(0), false, 0, "0"},
      {"minus zero", num(-0.0), false, -0.0, "0"},
      {"NaN", num(NaN), false, NaN, "NaN"},
      {"empty text", txt(""), false, 0, ""},
      {"text 0", txt("0"), true, 0, "0"},
      {"text false", txt("false"), true, NaN, "false"},
      {"no value", SketchValue::undefined(), false, NaN, "undefined"},
      {"null", SketchValue::null(), false, 0, "null"},
      {"stub", stub, true, NaN, "undefined"},
      {"function", SketchValue::function(0), true, NaN, "[function]"},
      {"board object", SketchValue::boardObject(0), true, NaN, "[object Serial]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isTruthy(c.v), c.truthy);
    const double n = toNumber(c.v);
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(n));
    } else {
      EXPECT_EQ(n, c.number);
    }
    EXPECT_EQ(toText(c.v), c.text);
  }
}

// The fraction is cut toward zero first, then the value wraps into the signed range. So 4294967297
// becomes 1, and -2147483649 plus 4294967296 becomes 2147483647. NaN and the infinities give 0.
TEST(RunValues, ToInt32WrapsModulo2To32) {
  struct Case {
    double in;
    std::int32_t out;
  };
  // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit int
  // literal.
  const Case cases[] = {{5.7, 5},          {-5.7, -5},        {2147483648.0, -2147483647 - 1},
                        {4294967296.0, 0}, {4294967297.0, 1}, {-2147483649.0, 2147483647},
                        {NaN, 0},          {INF, 0},          {-INF, 0},
                        {1e20, 1661992960}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(toInt32(c.in), c.out);
  }
}

// Division keeps its fraction even for whole numbers, and the remainder takes the sign of the left
// operand. Shift counts wrap at 32, so 1 << 32 is 1. Add joins as soon as one side is text, while
// Mul turns texts into numbers. Two texts compare character by character, so "10" < "9" holds;
// with one number in the pair both compare as numbers, and 10 < 9 does not.
TEST(RunValues, OperatorsFollowTheirRules) {
  struct Case {
    const char* name;
    BinaryOp op;
    SketchValue a, b;
    SketchValue expected;
  };
  const Case cases[] = {
      {"7/2", BinaryOp::Div, num(7), num(2), num(3.5)},
      {"1/0", BinaryOp::Div, num(1), num(0), num(INF)},
      {"-7%3", BinaryOp::Mod, num(-7), num(3), num(-1)},
      {"7%-3", BinaryOp::Mod, num(7), num(-3), num(1)},
      {"5.5%2", BinaryOp::Mod, num(5.5), num(2), num(1.5)},
      {"1<<31", BinaryOp::Shl, num(1), num(31), num(-2147483648.0)},
      {"1<<32", BinaryOp::Shl, num(1), num(32), num(1)},
      {"-8>>1", BinaryOp::Shr, num(-8), num(1), num(-4)},
      {"5.7&7", BinaryOp::BitAnd, num(5.7), num(7), num(5)},
      {"5|2", BinaryOp::BitOr, num(5), num(2), num(7)},
      {"6^3", BinaryOp::BitXor, num(6), num(3), num(5)},
      {"A+1", BinaryOp::Add, txt("A"), num(1), txt("A1")},
      {"1+true", BinaryOp::Add, num(1), SketchValue::boolean(true), num(2)},
      {"undef+a", BinaryOp::Add, SketchValue::undefined(), txt("a"), txt("undefineda")},
      {"null+1", BinaryOp::Add, SketchValue::null(), num(1), num(1)},
      {"'5'*'2'", BinaryOp::Mul, txt("5"), txt("2"), num(10)},
      {"abc<abd", BinaryOp::Lt, txt("abc"), txt("abd"), SketchValue::boolean(true)},
      {"ab<abc", BinaryOp::Lt, txt("ab"), txt("abc"), SketchValue::boolean(true)},
      {"10<9 texts", BinaryOp::Lt, txt("10"), txt("9"), SketchValue::boolean(true)},
      {"10<9 mixed", BinaryOp::Lt, txt("10"), num(9), SketchValue::boolean(false)},
      {"NaN<=1", BinaryOp::Le, num(NaN), num(1), SketchValue::boolean(false)},
      {"undef>=0", BinaryOp::Ge, SketchValue::undefined(), num(0), SketchValue::boolean(false)},
      {"null>=0", BinaryOp::Ge, SketchValue::null(), num(0), SketchValue::boolean(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SketchValue got = applyBinary(c.op, c.a, c.b);
    // The kind is checked first because the text alone cannot tell the number 1 from the text "1".
    ASSERT_EQ(got.kind(), c.expected.kind());
    EXPECT_EQ(toText(got), toText(c.expected));
  }
}

// The integer shortcut of % gives the very bits of fmod, sign of zero included.
TEST(RunValues, RemainderMatchesFmodBitForBit) {
  // The list has values just inside and just outside the 32-bit range, along with fractions, both
  // zeros and the non-finite values, and each serves as dividend and as divisor.
  const double values[] = {0,
                           -0.0,
                           1,
                           -1,
                           7,
                           -7,
                           2.5,
                           100000,
                           -100000,
                           2147483647,
                           -2147483647,
                           2147483648.0,
                           -2147483648.0,
                           4294967296.0,
                           1e300,
                           -1e-300,
                           INF,
                           -INF,
                           NaN};
  for (double x : values) {
    for (double y : values) {
      SCOPED_TRACE(std::to_string(x) + " % " + std::to_string(y));
      const double expected = std::fmod(x, y);
      const double got = numberRemainder(x, y);
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got));
      } else {
        EXPECT_EQ(got, expected);
        // EXPECT_EQ treats 0 and -0 as equal, so the sign needs its own check: -7 % 7 has to give
        // -0, as fmod does.
        EXPECT_EQ(std::signbit(got), std::signbit(expected));
      }
    }
  }
}

// Null and undefined equal each other but not 0 or false. Booleans and numeric texts are compared
// as numbers, so true equals "1". Stubs compare by identity: two with the same label still differ.
TEST(RunValues, LooseEquality) {
  const SketchValue stub = SketchValue::stub("x");
  struct Case {
    const char* name;
    SketchValue a, b;
    bool equal;
  };
  const Case cases[] = {
      {"NaN", num(NaN), num(NaN), false},
      {"zeros", num(0), num(-0.0), true},
      {"texts", txt("abc"), txt("abc"), true},
      {"number text", num(5), txt(" 5 "), true},
      {"true is 1", SketchValue::boolean(true), num(1), true},
      {"true vs '1'", SketchValue::boolean(true), txt("1"), true},
      {"false vs ''", SketchValue::boolean(false), txt(""), true},
      {"null undef", SketchValue::null(), SketchValue::undefined(), true},
      {"null zero", SketchValue::null(), num(0), false},
      {"undef false", SketchValue::undefined(), SketchValue::boolean(false), false},
      {"same stub", stub, stub, true},
      {"two stubs", stub, SketchValue::stub("x"), false},
      {"stub null", stub, SketchValue::null(), false},
      {"stub number", stub, num(0), false},
      {"functions", SketchValue::function(1), SketchValue::function(1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(looseEquals(c.a, c.b), c.equal);
    // The swapped call makes sure the operand order does not change the answer.
    EXPECT_EQ(looseEquals(c.b, c.a), c.equal);
  }
}

// Testing a stub against null or undefined is a presence check and must stay silent. The four
// calls after that need a value from the stub, and each reports once.
TEST(RunValues, StubUseIsReportedButTruthinessIsNot) {
  const SketchValue stub = SketchValue::stub("BLACK");
  CountingReporter r;
  EXPECT_TRUE(isTruthy(stub));
  looseEquals(stub, SketchValue::null(), &r);
  looseEquals(stub, SketchValue::undefined(), &r);
  EXPECT_TRUE(r.labels.empty());
  toNumber(stub, &r);
  toText(stub, &r);
  looseEquals(stub, num(1), &r);
  applyBinary(BinaryOp::Add, stub, txt("a"), &r);
  EXPECT_EQ(r.labels.size(), 4u);
}

// Copies point to one text cell. uniqueText gives a pointer only to a sole holder, so it is null
// while b lives and set again once b is gone; writing through it while shared would change the
// other copy too.
TEST(RunValues, CopiesShareTextCells) {
  SketchValue a = txt("abc");
  {
    SketchValue b = a;
    EXPECT_EQ(b.cell(), a.cell());
    EXPECT_EQ(a.uniqueText(), nullptr);
  }
  EXPECT_NE(a.uniqueText(), nullptr);
  SketchValue moved = std::move(a);
  EXPECT_EQ(moved.asText(), "abc");
  // The alias makes the next line a real self-assignment. Releasing the old cell before taking the
  // new one would destroy the text there.
  SketchValue& same = moved;
  moved = same;  // self-assignment keeps the text alive
  EXPECT_EQ(moved.asText(), "abc");
  // The accented letter takes two bytes, so the text is 6 bytes long but counts as 5 characters.
  EXPECT_EQ(textLength("h\xC3\xA9llo"), 5u);
}

}  // namespace
}  // namespace sparkbench
