#include "lib/simulation/meterReading.hpp"

#include <cmath>

#include "lib/records/valueLabels.hpp"

namespace sparkbench {

namespace {

constexpr std::string_view AMMETER = "ammeter";
constexpr std::string_view VOLTMETER = "voltmeter";
constexpr double VOLTMETER_DEFAULT_OHMS = 1000000;

}  // namespace

bool isMeter(std::string_view type) {
  return type == AMMETER || type == VOLTMETER;
}

std::optional<double> meterReading(const Component& meter, const SolveResult& solve) {
  if (!isMeter(meter.type)) return std::nullopt;
  const auto it = solve.branchCurrents.find(meter.id);
  if (it == solve.branchCurrents.end() || !std::isfinite(it->second)) return std::nullopt;
  const double amps = std::abs(it->second);
  if (meter.type == AMMETER) return amps;
  // The voltmeter is a large resistor: its current times its resistance is the voltage across
  // its two terminals, the one the solver found.
  return amps * numberProperty(meter, "resistance", VOLTMETER_DEFAULT_OHMS);
}

std::string meterReadingLabel(const Component& meter, const SolveResult& solve) {
  const std::optional<double> reading = meterReading(meter, solve);
  if (!reading) return std::string(NO_READING);
  return meter.type == AMMETER ? formatAmps(*reading) : formatVolts(*reading);
}

}  // namespace sparkbench
