/*
 * Grades a batch of circuit files against one lesson check or one challenge and prints a table or
 * JSON report. Control runs from runGrade, which parses the arguments, reads the challenge once
 * and expands the paths, to a forked child per file that does the actual grading. The child passes
 * its row back through a pipe as JSON, and the parent turns a crash, a timeout or a garbled answer
 * into an ungraded row. Rows gather in memory and are printed after the last file, and their
 * graded flags decide the exit status.
 */
#include "tools/sparkbench-sim/grade.hpp"

#include <getopt.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "learn/course/lessonChecks.hpp"
#include "lib/records/catalogue.hpp"
#include "lib/records/circuitStream.hpp"
#include "lib/records/valueLabels.hpp"
#include "tools/sparkbench-sim/optionValues.hpp"

namespace sparkbench::sim {

namespace {

constexpr int EXIT_USAGE = 2;
// Returned both when the challenge file itself cannot be read, in which case no table is printed,
// and when the table was printed but some row in it is ungraded.
constexpr int EXIT_UNREADABLE = 3;
// The address space of one file's grader: far more than any class's circuit needs, little
// enough that a hostile file cannot take the machine's memory. Sanitizer builds reserve
// terabytes of address space up front, so they go without.
constexpr rlim_t GRADE_ADDRESS_SPACE = rlim_t{4} << 30;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LIMIT_ADDRESS_SPACE = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a preprocessor
// without that macro would fail to parse the call even behind a defined() in the same condition.
constexpr bool LIMIT_ADDRESS_SPACE = false;
#else
constexpr bool LIMIT_ADDRESS_SPACE = true;
#endif
#else
constexpr bool LIMIT_ADDRESS_SPACE = true;
#endif

// Every metric other than CURRENT_METRIC is written in volts, so a new metric with another unit
// needs its own branch here.
std::string measureText(const ExpectationResult& measured) {
  if (!measured.actual) return "n/a";
  return measured.expectation.metric == CURRENT_METRIC ? formatAmps(*measured.actual)
                                                       : formatVolts(*measured.actual);
}

// The first part a check looked for and did not find, in the catalogue's words.
std::optional<std::string> missingPart(const ChallengeResult& result) {
  for (const CheckResult& check : result.checkResults) {
    if (check.resolvedAllRefs) continue;
    for (const ExpectationResult& measured : check.expectationResults) {
      // An expectation without a value points to a missing part only when the check carries no
      // notice; with a notice, the lists of required parts and switch settings below are consulted
      // instead. A check that yields no name from any of the three lets the search move on to the
      // next one.
      if (!measured.actual && !check.notice) return componentLabel(measured.expectation.ref.type);
    }
    if (!check.check.requiredParts.empty()) {
      return componentLabel(check.check.requiredParts.front().type);
    }
    if (!check.check.switchSettings.empty()) {
      return componentLabel(check.check.switchSettings.front().ref.type);
    }
  }
  return std::nullopt;
}

// Leaves graded and passed false and the checks empty. The parent also uses it for a file whose
// child died, so such a file affects the exit status just like one that would not parse.
GradeRow unreadable(const std::string& file, std::string reason) {
  GradeRow row;
  row.file = file;
  row.reason = std::move(reason);
  return row;
}

// Serves both the pipe between child and parent and the --json report, so a key changed here
// changes the public output and must change in rowFromJson too.
Json rowToJson(const GradeRow& row) {
  Json checks = Json::array();
  for (const GradedCheck& check : row.checks) {
    checks.push_back({{"description", check.description},
                      {"passed", check.passed},
                      {"measures", check.measures}});
  }
  Json object = Json::object();
  object["file"] = row.file;
  object["project"] = row.project;
  object["graded"] = row.graded;
  object["passed"] = row.passed;
  object["checks"] = std::move(checks);
  object["reason"] = row.reason;
  return object;
}

// The inverse of rowToJson. A missing key or a value of the wrong type throws inside and comes
// back as nullopt, which the parent reports as a grader that did not finish.
std::optional<GradeRow> rowFromJson(const Json& object) {
  try {
    GradeRow row;
    row.file = object.at("file").get<std::string>();
    row.project = object.at("project").get<std::string>();
    row.graded = object.at("graded").get<bool>();
    row.passed = object.at("passed").get<bool>();
    row.reason = object.at("reason").get<std::string>();
    for (const Json& check : object.at("checks")) {
      row.checks.push_back({check.at("description").get<std::string>(),
                            check.at("passed").get<bool>(),
                            check.at("measures").get<std::vector<std::string>>()});
    }
    return row;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// A write to a pipe may take only part of the text or be interrupted by a signal, so the loop
// carries on from the first unsent byte.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until end of file, which comes only once every copy of the pipe's write end is closed. A
// read error also ends the loop and returns what arrived so far; the caller finds a cut-off answer
// when it parses it.
std::string readAll(int fd) {
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Grades the file in a child process under the CPU-time (and address-space) limits; the child
// sends its row back as JSON. Without a child process, the file is graded here.
GradeRow gradeIsolated(const std::string& file, const GradeOptions& options,
                       const std::optional<Challenge>& challenge) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return gradeFile(file, options, challenge);
  // The child inherits a copy of any unflushed output, so the buffer is emptied before the fork to
  // keep that text from being printed twice.
  std::cout.flush();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return gradeFile(file, options, challenge);
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    // Set after the fork, so the limit binds this child alone and each file starts with a fresh
    // allowance. At the soft limit the kernel sends SIGXCPU, and one second later, at the hard
    // limit, SIGKILL; the parent reads either signal as a timeout.
    const rlimit cpu{GRADE_CPU_SECONDS, GRADE_CPU_SECONDS + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (LIMIT_ADDRESS_SPACE) {
      const rlimit space{GRADE_ADDRESS_SPACE, GRADE_ADDRESS_SPACE};
      ::setrlimit(RLIMIT_AS, &space);
    }
    std::string answer;
    try {
      answer = writeJson(rowToJson(gradeFile(file, options, challenge)));
    } catch (const std::bad_alloc&) {
      answer = writeJson(rowToJson(unreadable(file, "too large to grade")));
    }
    ::_exit(writeAll(pipeFds[1], answer) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  // The pipe is drained before waitpid because it holds a limited amount: a child with a long
  // answer would block in write while the parent waited for it to exit. The parent's own write end
  // must already be closed, or this read would never see end of file.
  const std::string answer = readAll(pipeFds[0]);
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
    return unreadable(file, "took longer than " + std::to_string(GRADE_CPU_SECONDS) +
                                " s of processor time to grade");
  }
  // The answer counts only if the child wrote all of it and exited with 0. Any other ending, or
  // text that does not parse back into a row, falls through to the general reason below.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    const ReadResult<Json> document = parseJson(answer);
    if (document) {
      if (std::optional<GradeRow> row = rowFromJson(*document.value)) return std::move(*row);
    }
  }
  return unreadable(file, "the grader stopped before it finished this file");
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: say "hi" becomes "say ""hi""".
std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string yesNo(bool value) {
  return value ? "yes" : "no";
}

// One check's cell: "yes (13.9 mA)", its measures joined by "; ".
std::string checkCell(const GradedCheck& check) {
  std::string cell = yesNo(check.passed);
  if (check.measures.empty()) return cell;
  cell += " (";
  for (std::size_t i = 0; i < check.measures.size(); ++i) {
    if (i) cell += "; ";
    cell += check.measures[i];
  }
  return cell + ")";
}

// The check descriptions that head the table's columns.
std::vector<std::string> checkNames(const GradeOptions& options,
                                    const std::optional<Challenge>& challenge) {
  // A lesson takes precedence over a challenge, as in gradeFile, so the headings describe the same
  // checks that fill the cells.
  std::vector<std::string> names;
  const Challenge* source = challenge ? &*challenge : nullptr;
  const LessonCheck* lesson = options.lesson ? findLessonCheck(*options.lesson) : nullptr;
  if (lesson) source = &lesson->challenge;
  if (!source) return names;
  for (const ChallengeCheck& check : source->checks) names.push_back(check.description);
  return names;
}

std::string gradeUsage() {
  return "usage: sparkbench-sim grade (--lesson KEY | --verify CHALLENGE.json) [--ticks N]\n"
         "                            [--csv | --json] FILE_OR_FOLDER...";
}

// The options may be used only when help is false and error is empty, since parsing stops at the
// first bad option with the rest unread.
struct GradeParse {
  GradeOptions options;
  std::optional<std::string> error;
  bool help = false;
};

GradeParse parseGradeArguments(int argc, char** argv) {
  // The codes start at 256 to stay clear of the character values getopt_long itself returns, such
  // as ':' and '?'.
  enum Code { LESSON = 256, VERIFY, TICKS, CSV, JSON, HELP };
  const option longOptions[] = {
      {"lesson", required_argument, nullptr, LESSON},
      {"verify", required_argument, nullptr, VERIFY},
      {"ticks", required_argument, nullptr, TICKS},
      {"csv", no_argument, nullptr, CSV},
      {"json", no_argument, nullptr, JSON},
      {"help", no_argument, nullptr, HELP},
      {nullptr, 0, nullptr, 0},
  };
  GradeParse parsed;
  GradeOptions& options = parsed.options;
  bool csv = false;
  bool json = false;
  // getopt's own messages are switched off because the errors are worded here, and optind is reset
  // so that scanning starts after argv[0], whatever ran before.
  opterr = 0;
  optind = 1;
  int code = 0;
  // The leading colon in the short-option string makes a missing value come back as ':' instead of
  // '?', which lets the two mistakes have different messages.
  while ((code = getopt_long(argc, argv, ":", longOptions, nullptr)) != -1) {
    switch (code) {
      case LESSON:
        if (std::optional<std::string> why = checkLessonKey(optarg)) {
          parsed.error = *why;
          return parsed;
        }
        options.lesson = optarg;
        break;
      case VERIFY:
        if (*optarg == '\0') {
          parsed.error = "option --verify needs a file name";
          return parsed;
        }
        options.verify = optarg;
        break;
      case TICKS:
        options.ticks = parseCount(optarg, 1, MAX_TICKS);
        if (!options.ticks) {
          parsed.error = "--ticks: expected a whole number from 1 to " + std::to_string(MAX_TICKS);
          return parsed;
        }
        break;
      case CSV:
        csv = true;
        break;
      case JSON:
        json = true;
        break;
      case HELP:
        parsed.help = true;
        return parsed;
      case ':':
        parsed.error = std::string("option ") + argv[optind - 1] + " needs a value";
        return parsed;
      default: {
        // Cuts the argument at its equals sign, so --speed=3 is reported as --speed.
        const std::string_view arg = argv[optind - 1];
        parsed.error = "unknown option " + std::string(arg.substr(0, arg.find('=')));
        return parsed;
      }
    }
  }
  // The two are equal when both or neither were given, and both cases are errors.
  if (options.lesson.has_value() == options.verify.has_value()) {
    parsed.error = "grade needs one of --lesson or --verify";
  } else if (csv && json) {
    parsed.error = "--csv cannot be given with --json";
  } else if (options.ticks && !options.lesson) {
    parsed.error = "--ticks needs --lesson (a challenge is judged on one solve)";
  } else if (optind >= argc) {
    parsed.error = "no file or folder given";
  }
  options.format = json ? GradeFormat::Json : GradeFormat::Csv;
  // getopt_long moves the plain arguments behind the options, so those from optind on are the
  // paths even when options were typed after them.
  options.paths.assign(argv + optind, argv + argc);
  return parsed;
}

}  // namespace

std::vector<std::string> gradeFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code code;
    // The overload with an error code returns false for a path that does not exist instead of
    // throwing, so the path is kept and fails later in gradeFile with a reason in its row.
    if (!std::filesystem::is_directory(path, code)) {
      files.push_back(path);
      continue;
    }
    std::vector<std::string> inFolder;
    for (const auto& entry : std::filesystem::directory_iterator(path, code)) {
      std::error_code kind;
      if (entry.path().extension() == ".json" && entry.is_regular_file(kind)) {
        inFolder.push_back(entry.path().filename().string());
      }
    }
    // Directory order is unspecified, so sorting makes the report repeatable. The order is by
    // character code: 10.json comes before 9.json.
    std::sort(inFolder.begin(), inFolder.end());
    for (const std::string& name : inFolder) {
      files.push_back((std::filesystem::path(path) / name).string());
    }
  }
  return files;
}

GradeRow gradeFile(const std::string& file, const GradeOptions& options,
                   const std::optional<Challenge>& challenge) {
  const ReadResult<std::string> text = readTextFile(file);
  if (!text) return unreadable(file, text.error);
  // Read as the single-file report reads it: the parts become records as the text is read.
  const ReadResult<StreamedDocument> document = readStreamedDocument(*text.value);
  if (!document) return unreadable(file, document.error);
  const ReadResult<SimInput> input =
      readSimInput(document.value->outline, document.value->reader());
  if (!input) return unreadable(file, input.error);

  GradeRow row;
  row.file = file;
  // Set once the text has been read as a circuit, whatever the verdict: a circuit that fails its
  // checks is still a graded file.
  row.graded = true;
  const Json& outline = document.value->outline;
  if (const auto name = outline.find("name"); name != outline.end() && name->is_string()) {
    row.project = name->get<std::string>();
  }
  const Circuit& circuit = input.value->activeCircuit().circuit;
  ChallengeResult result;
  if (options.lesson) {
    // Dereferenced without a test because parseGradeArguments has passed the key through
    // checkLessonKey; any other caller must supply a key that findLessonCheck knows.
    const LessonCheck& lesson = *findLessonCheck(*options.lesson);
    // N ticks span N - 1 periods: --ticks 1 passes 0 ms and --ticks 5 passes four times
    // LESSON_RUN_PERIOD_MS. Without --ticks, verifyLesson uses its own default.
    result = options.ticks
                 ? verifyLesson(lesson, circuit,
                                static_cast<double>(*options.ticks - 1) * LESSON_RUN_PERIOD_MS)
                 : verifyLesson(lesson, circuit);
  } else if (challenge) {
    result = verifyChallenge(circuit, *challenge);
  }
  row.passed = result.passed;
  for (const CheckResult& check : result.checkResults) {
    GradedCheck graded{check.check.description, check.passed, {}};
    for (const ExpectationResult& measured : check.expectationResults) {
      graded.measures.push_back(measureText(measured));
    }
    row.checks.push_back(std::move(graded));
  }
  // A missing part outranks the notices. Without one, the first notice among the checks becomes
  // the reason, and with neither the reason stays empty.
  if (std::optional<std::string> missing = missingPart(result)) {
    row.reason = "the circuit has no " + *missing;
  } else {
    for (const CheckResult& check : result.checkResults) {
      if (!check.notice) continue;
      row.reason = *check.notice;
      break;
    }
  }
  return row;
}

std::string gradeCsv(const std::vector<GradeRow>& rows, const std::vector<std::string>& checks) {
  std::string table = "file,project,passed";
  for (const std::string& check : checks) table += "," + csvField(check);
  table += ",reason\r\n";
  for (const GradeRow& row : rows) {
    table += csvField(row.file) + "," + csvField(row.project) + "," + yesNo(row.passed);
    // Loops over the headings, not the row's checks, so an ungraded row still gets its empty cells
    // and the reason stays in its column. With two checks such a row reads x.json,,no,,,reason.
    for (std::size_t i = 0; i < checks.size(); ++i) {
      table += ",";
      if (i < row.checks.size()) table += csvField(checkCell(row.checks[i]));
    }
    table += "," + csvField(row.reason) + "\r\n";
  }
  return table;
}

Json gradeJson(const std::vector<GradeRow>& rows) {
  Json results = Json::array();
  for (const GradeRow& row : rows) results.push_back(rowToJson(row));
  Json report = Json::object();
  report["results"] = std::move(results);
  return report;
}

int runGrade(int argc, char** argv) {
  const GradeParse parsed = parseGradeArguments(argc, argv);
  if (parsed.help) {
    std::cout
        << gradeUsage() << "\n\n"
        << "Grades every project export or bare circuit given (a folder: the .json files\n"
        << "in it, by name) against a course lesson's circuit check or a challenge, as\n"
        << "sparkbench-sim FILE --lesson KEY or --verify CHALLENGE.json does, and prints\n"
        << "one row per file: a CSV table (the default) or, with --json, {\"results\": [...]}.\n"
        << "With --ticks N, a lesson whose check runs sketches runs them for N ticks.\n"
        << "Exit status 0 when every file was graded (passed or not), 3 when any file\n"
        << "could not be read, 2 for wrong arguments.\n";
    return 0;
  }
  if (parsed.error) {
    std::cerr << "sparkbench-sim grade: " << *parsed.error << "\n" << gradeUsage() << "\n";
    return EXIT_USAGE;
  }
  const GradeOptions& options = parsed.options;
  std::optional<Challenge> challenge;
  if (options.verify) {
    // Read before any fork, so each child inherits the parsed challenge and a bad challenge file
    // stops the command before any grading.
    ReadResult<Challenge> read = readChallengeFile(*options.verify);
    if (!read) {
      std::cerr << "sparkbench-sim grade: " << *options.verify << ": " << read.error << "\n";
      return EXIT_UNREADABLE;
    }
    challenge = std::move(read.value);
  }
  std::vector<GradeRow> rows;
  for (const std::string& file : gradeFiles(options.paths)) {
    rows.push_back(gradeIsolated(file, options, challenge));
  }
  if (options.format == GradeFormat::Json) {
    std::cout << writeJson(gradeJson(rows), 2) << "\n";
  } else {
    std::cout << gradeCsv(rows, checkNames(options, challenge));
  }
  // Looks at graded, not passed, so a class full of failing circuits still exits with 0. So does a
  // folder without .json files, since all_of holds for an empty list.
  const bool allGraded =
      std::all_of(rows.begin(), rows.end(), [](const GradeRow& row) { return row.graded; });
  return allGraded ? 0 : EXIT_UNREADABLE;
}

}  // namespace sparkbench::sim
