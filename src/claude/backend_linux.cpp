#include "base/env.hpp"
#include "claude/backend.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"

namespace yav::claude::detail {

std::string keychainProgram() {
#ifdef YAV_KEYCHAIN_STANDIN
  // Only a build made for the tests has this: they drive the Keychain code
  // against a stand-in `security` on PATH, which nothing here could reach in
  // a shipped program.
  if (env::get("YAV_TEST_KEYCHAIN") == "1") {
    // Named, it stands for the system's own program, which PATH may not
    // find first.
    if (std::string fixed = env::get("YAV_TEST_SECURITY"); !fixed.empty()) return fixed;
    auto [path, err] = yav::process::findProgram("security");
    return err ? "security" : path;
  }
#endif
  return {};
}

// Used only by the Keychain of the test build. The user database is not
// asked: a static glibc program cannot read it.
std::string keychainAccount() {
  return env::get("USER");
}

std::string credmanAccount() {
  return {};
}

}  // namespace yav::claude::detail
