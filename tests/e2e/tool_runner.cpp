/*
 * Runs the tool as a child process in the scratch folder and gives tests the text helpers to build
 * expected output and explain a mismatch. A run gathers the caller's options, the folder and the
 * input into one ChildSetup and returns what run_program reports.
 */
#include "e2e/tool_runner.h"

#include <sstream>

#include "file_text.h"

namespace e2e {

ToolRun Workdir::run(const std::string& input,
                     const RunOptions& options) const {
  test_support::ChildSetup setup;
  setup.argv = {PDPROFILE_EXE};
  setup.argv.insert(setup.argv.end(), options.args.begin(), options.args.end());
  setup.folder = path();
  setup.input = input;
  setup.env = options.env;
  setup.unset_env = {"KORVEN_RT_FLAGS", "UMASK", "TABSIZE", "TMPDIR"};
  setup.umask = options.umask;
  setup.address_space_limit = options.address_space_limit;
  setup.file_size_limit = options.file_size_limit;
  setup.as_unprivileged = options.as_unprivileged;
  // Room for the slowest build, the sanitizers on a small machine.
  setup.limit_seconds = 600;
  return test_support::run_program(setup);
}

std::string Workdir::fixture(const std::string& name) {
  return test_support::slurp(std::string(FIXTURE_DIR) + "/" + name);
}

std::string lines(std::initializer_list<std::string> each) {
  std::string text;
  // An empty string in the list becomes a blank line; an empty list gives an empty text.
  for (const std::string& line : each) text += line + "\n";
  return text;
}

std::string first_difference(const std::string& actual,
                             const std::string& expected) {
  std::istringstream a(actual);
  std::istringstream e(expected);
  std::string line_a;
  std::string line_e;
  for (int line = 1;; ++line) {
    // Both streams advance before either result is tested, which keeps them on the same line
    // number.
    bool more_a = static_cast<bool>(std::getline(a, line_a));
    bool more_e = static_cast<bool>(std::getline(e, line_e));
    // "a\n" against "a" ends here, as getline yields "a" once from each; equal texts do too, so
    // compare before calling.
    if (!more_a && !more_e) return "texts differ only in their last line end";
    if (!more_a || !more_e || line_a != line_e) {
      return "line " + std::to_string(line) + ": got \"" +
             (more_a ? line_a : "<end>") + "\", want \"" +
             (more_e ? line_e : "<end>") + "\"";
    }
  }
}

}  // namespace e2e
