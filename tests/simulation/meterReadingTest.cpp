#include <gtest/gtest.h>

#include "lib/simulation/meterReading.hpp"
#include "lib/simulation/solver.hpp"
#include "simulation/tickCircuitBuilder.hpp"

namespace sparkbench {
namespace {

using testing::CircuitBuilder;

// A 5 V battery, 220 ohm, a red LED and an ammeter in one loop, with a voltmeter across the
// resistor; `reversed` wires both meters the other way round.
struct MeteredLoop {
  CircuitBuilder b;
  ComponentPtr ammeter;
  ComponentPtr voltmeter;
  explicit MeteredLoop(bool reversed) {
    auto battery = b.add("battery");
    auto resistor = b.add("resistor");
    auto led = b.add("led");
    ammeter = b.add("ammeter");
    voltmeter = b.add("voltmeter");
    const std::size_t in = reversed ? 1 : 0;
    b.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::end(resistor, 0));
    b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
    b.wire(CircuitBuilder::end(led, 1), CircuitBuilder::end(ammeter, in));
    b.wire(CircuitBuilder::end(ammeter, 1 - in), CircuitBuilder::end(battery, 0));
    b.wire(CircuitBuilder::end(voltmeter, in), CircuitBuilder::end(resistor, 0));
    b.wire(CircuitBuilder::end(voltmeter, 1 - in), CircuitBuilder::end(resistor, 1));
  }
};

TEST(MeterReading, AmmeterReadsItsCurrentAndVoltmeterTheVoltageAcrossIt) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "meters wired the other way round" : "meters wired along the loop");
    MeteredLoop loop(reversed);
    const SolveResult solve = solveCircuit(loop.b.circuit());
    ASSERT_TRUE(solve.converged);
    // 5 V less the LED's 1.8 V over 220 ohm beside the voltmeter's 1 Mohm, the LED's 10 ohm
    // and the ammeter's 0.01 ohm.
    const double across = 220.0 * 1e6 / (220 + 1e6);
    const double amps = *meterReading(*loop.ammeter, solve);
    EXPECT_NEAR(amps, 3.2 / (across + 10.01), 1e-12);
    EXPECT_NEAR(*meterReading(*loop.voltmeter, solve), across * amps, 1e-9);
    EXPECT_EQ(meterReadingLabel(*loop.ammeter, solve), "13.92 mA");
    EXPECT_EQ(meterReadingLabel(*loop.voltmeter, solve), "3.06 V");
  }
}

TEST(MeterReading, NoReadingWithoutASolveOfTheMeter) {
  MeteredLoop loop(false);
  SolveResult failed;
  failed.converged = false;
  failed.error = std::string(SINGULAR_MATRIX_ERROR);
  for (const SolveResult* solve : {&EMPTY_SOLVE_RESULT, static_cast<const SolveResult*>(&failed)}) {
    EXPECT_EQ(meterReading(*loop.ammeter, *solve), std::nullopt);
    EXPECT_EQ(meterReadingLabel(*loop.voltmeter, *solve), "\u2014");
  }
  // Other parts are not meters, whatever current they carry.
  const ComponentPtr resistor = (*loop.b.circuit().components)[1];
  EXPECT_EQ(meterReading(*resistor, solveCircuit(loop.b.circuit())), std::nullopt);
}

}  // namespace
}  // namespace sparkbench
