#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/process_runner.h"

namespace zorella::test_support {

// A ProcessRunner that runs nothing: the programs in `installed` are there,
// each command is recorded and answered by its program's entry in
// `answers` (a program without one exits 0 and says nothing).
class ScriptedProcessRunner final : public ProcessRunner {
 public:
  using Answer = std::function<ProcessResult(const std::vector<std::string>& argv)>;

  std::set<std::string> installed;
  std::map<std::string, Answer> answers;
  bool start_works = true;
  std::vector<std::vector<std::string>> runs;    // every Run, in order
  std::vector<std::vector<std::string>> starts;  // every Start, in order

  bool Installed(const std::string& program) const override { return installed.contains(program); }
  ProcessResult Run(const std::vector<std::string>& argv) override {
    runs.push_back(argv);
    if (const auto answer = answers.find(argv.front()); answer != answers.end()) {
      return answer->second(argv);
    }
    return {.started = true, .exit_code = 0};
  }
  bool Start(const std::vector<std::string>& argv) override {
    starts.push_back(argv);
    return start_works;
  }
};

// An answer: the exit status and what the program writes.
inline ScriptedProcessRunner::Answer Answering(int exit_code, std::string out,
                                               std::string err = {}) {
  return [=](const std::vector<std::string>&) {
    return ProcessResult{.started = true, .exit_code = exit_code, .out = out, .err = err};
  };
}

}  // namespace zorella::test_support
