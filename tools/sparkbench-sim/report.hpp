// The JSON object that sparkbench-sim prints: one top-level key per report section.
#pragma once

#include <string>
#include <vector>

#include "tools/sparkbench-sim/simRun.hpp"

namespace sparkbench::sim {

// One top-level key of the report, whether the run has it, and what it holds. A new option that
// adds to the report adds its section to the table in report.cpp.
struct ReportSection {
  const char* key;
  bool (*applies)(const SimRun& run);
  Json (*write)(const SimRun& run);
};

// Every section, in the order in which the report lists them.
const std::vector<ReportSection>& reportSections();

// The report of a circuit run: each section that applies, in table order.
Json buildReport(const SimRun& run);

// The trace as a CSV table: the header "tMs,ID.current,ID.voltage,..." (a board's columns are
// "ID.PIN" for each pin it drove), then one row per tick; a reading the solve lacks is empty.
std::string buildTraceCsv(const Trace& trace);

// The report of --sketch: {"boards": {"sketch": {"serial", "error", "pinDriveVolts"}}}.
Json buildSketchReport(const SketchRun& run);

}  // namespace sparkbench::sim
