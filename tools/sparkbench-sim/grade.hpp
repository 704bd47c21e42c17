// sparkbench-sim grade: a whole class at once. Every project export or bare circuit given (a
// folder stands for the .json files in it, by name) is graded against one lesson check or one
// challenge, exactly as `sparkbench-sim FILE --lesson KEY` or `--verify CHALLENGE.json` grades it,
// and comes out as one row of a CSV table (for a spreadsheet) or of a JSON list.
//
// Each file is graded in a child process of its own with a CPU-time limit, so a file that would
// take for ever or exhaust memory costs its own row and never the rest of the class.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/simulation/challenge.hpp"
#include "tools/sparkbench-sim/simRun.hpp"

namespace sparkbench::sim {

inline constexpr int GRADE_CPU_SECONDS = 60;  // a file's limit; an ordinary one takes milliseconds

enum class GradeFormat { Csv, Json };

struct GradeOptions {
  std::optional<std::string> lesson;  // --lesson KEY
  std::optional<std::string> verify;  // --verify CHALLENGE.json
  std::optional<long> ticks;          // --ticks N, as for a single file
  GradeFormat format = GradeFormat::Csv;
  std::vector<std::string> paths;  // files and folders, as given
};

// One check of a graded file: whether it held, and each expectation's measure as the value labels
// write it ("13.9 mA", "3.2 V"; "n/a" for a part the circuit lacks).
struct GradedCheck {
  std::string description;
  bool passed = false;
  std::vector<std::string> measures;
};

struct GradeRow {
  std::string file;     // as found: the path given, or the folder joined with the name
  std::string project;  // the export's name; empty for a bare circuit or an unreadable file
  bool graded = false;  // the file could be read as a circuit
  bool passed = false;
  std::vector<GradedCheck> checks;
  std::string reason;  // why it was not graded, or which part it lacks; empty otherwise
};

// The files to grade, in order: each path given in turn, a folder as its .json files sorted by
// name (not descending into sub-folders). A path that does not exist stays, to get its row.
std::vector<std::string> gradeFiles(const std::vector<std::string>& paths);

// Grades one file in this process. `challenge` is the challenge of --verify, read once.
GradeRow gradeFile(const std::string& file, const GradeOptions& options,
                   const std::optional<Challenge>& challenge);

// The rows as a CSV table: a header "file,project,passed,CHECK...,reason" (one column per check of
// the lesson or challenge), then one line per row; fields quoted as RFC 4180 asks, CRLF line ends.
std::string gradeCsv(const std::vector<GradeRow>& rows, const std::vector<std::string>& checks);

// The rows as {"results": [{"file", "project", "graded", "passed", "checks", "reason"}]}.
Json gradeJson(const std::vector<GradeRow>& rows);

// The whole command after the word "grade": returns the exit status (0 every file graded, 3 any
// file unreadable, 2 wrong arguments).
int runGrade(int argc, char** argv);

}  // namespace sparkbench::sim
