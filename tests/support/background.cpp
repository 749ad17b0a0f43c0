/*
 * Runs a program on a second thread, which fills result_; callers read it after the join.
 */
#include "support/background.hpp"

namespace yavtest {

// The thread works on its own copies, so the caller's arguments may go out of scope.
Background::Background(const std::string& program, const RunOptions& opts)
    : thread_([this, program, opts] { result_ = runProgram(program, opts); }) {}

Background::~Background() {
  if (thread_.joinable()) thread_.join();
}

const RunResult& Background::wait() {
  // A second call skips the join.
  if (thread_.joinable()) thread_.join();
  return result_;
}

std::string builtProgram(const std::string& name) {
  std::string beside = yavPath();
  std::size_t slash = beside.find_last_of(kWindows ? "\\/" : "/");
  std::string folder = slash == std::string::npos ? "." : beside.substr(0, slash);
  return folder + (kWindows ? "\\" : "/") + name + (kWindows ? ".exe" : "");
}

}  // namespace yavtest
