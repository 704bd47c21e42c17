// What the two meters read from a solve: an ammeter the current through it, a voltmeter the
// voltage across it. Both read magnitudes, as the lesson and challenge checks measure them, so a
// meter reads the same whichever way round it was dropped. Their internal resistance stays what
// the solver uses; only what they show is a reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/records/records.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

// Shown while a meter has no reading: before the first solve, or when its circuit did not solve.
inline constexpr std::string_view NO_READING = "\u2014";

bool isMeter(std::string_view type);

// Amperes for an ammeter, volts for a voltmeter; nothing when the solve holds no current for the
// meter, or for any other part.
std::optional<double> meterReading(const Component& meter, const SolveResult& solve);

// "13.9 mA", "3.2 V", or NO_READING.
std::string meterReadingLabel(const Component& meter, const SolveResult& solve);

}  // namespace sparkbench
