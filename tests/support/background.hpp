// A program that runs while the test goes on, such as a stand-in for a
// Claude Code that is running beside yav.
#pragma once

#include <string>
#include <thread>

#include "support/support.hpp"

namespace yavtest {

class Background {
 public:
  // Starts program (runProgram's rules: collected output, killed after two
  // minutes).
  Background(const std::string& program, const RunOptions& opts);
  // Waits for the program if wait() was not called.
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Waits for the program to end and gives what it did.
  const RunResult& wait();

 private:
  RunResult result_;
  std::thread thread_;
};

// A program built beside the test binary ("yav_standin" gives its path, with
// ".exe" on Windows).
std::string builtProgram(const std::string& name);

}  // namespace yavtest
