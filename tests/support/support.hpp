// Test support: scratch folders, files, and running the built yav binary.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace yavtest {

// What the platform offers tests to branch on.
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif
// Whether this Windows build runs under Wine, which lacks a few things of
// Windows (junctions among them); false on POSIX.
bool underWine();

// Whether POSIX permission bits exist to be checked.
inline constexpr bool kHasModes = !kWindows;

// A scratch folder, deleted with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() joined with a relative path ('/' separated; converted on Windows).
  std::string at(const std::string& rel) const;

 private:
  static std::string makeTempDir();
  std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);  // "" when missing
// Writes bytes over the file's own from offset on, as a program that saves
// in place does: the file is not replaced, nor cut short.
void writeInPlace(const std::string& path, std::size_t offset, const std::string& bytes);
bool fileExists(const std::string& path);
void makeDirs(const std::string& path);
// POSIX permission bits of a file or folder (0 on Windows).
unsigned fileMode(const std::string& path);

struct RunOptions {
  std::vector<std::string> args;
  // The child's whole environment, besides what the platform needs to start a
  // program at all (PATH defaults to the system folders when not given here).
  std::map<std::string, std::string> env;
  std::string input;  // written to standard input, which is then closed
  // When set, given the child's process id the moment it has started, so
  // that a test can kill it midway.
  std::shared_ptr<std::atomic<long>> pid;
  std::string cwd = {};  // the folder it starts in; "" for this process's
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The yav binary built beside the test binary.
std::string yavPath();

// Runs yav (or another program) and collects its output. A program that is
// still running after two minutes is killed, so that a hang fails the test
// instead of stopping the run; status is then what the kill gives and err
// tells of it.
RunResult runYav(const RunOptions& opts);
RunResult runProgram(const std::string& program, const RunOptions& opts);

// Ends the process outright, as a crash or a kill from outside would:
// SIGKILL, or TerminateProcess on Windows.
void killNow(long pid);

}  // namespace yavtest
