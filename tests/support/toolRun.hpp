// Runs the built sparkbench-sim as a child process, as scripts do, in a scratch folder of the
// test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sparkbench::testing {

// A file that cannot be opened gives an empty string rather than an error; binary mode keeps the
// bytes exactly as written.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class SimToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("sparkbench-sim-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Both output streams go to files in dir_ that the next run overwrites, so they are read back
  // into the result before returning.
  ToolRun run(const std::vector<std::string>& args) {
    std::string command = quoted(SPARKBENCH_BINARY_DIR "/tools/sparkbench-sim");
    for (const auto& arg : args) command += " " + quoted(arg);
    const std::filesystem::path out = dir_ / "stdout";
    const std::filesystem::path err = dir_ / "stderr";
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int raw = std::system(command.c_str());
    ToolRun result;
    // Death by a signal becomes 128 plus its number, as shells report it: signal 11 gives 139,
    // which no test mistakes for an expected 2 or 3.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
  }

  std::filesystem::path dir_;

 private:
  static std::string quoted(const std::string& arg) {
    std::string result = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // one and reopens it: it's becomes 'it'\''s'.
    for (const char c : arg) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
  }
};

}  // namespace sparkbench::testing
