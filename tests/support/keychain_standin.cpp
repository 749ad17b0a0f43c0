#include "support/keychain_standin.hpp"

#include <filesystem>

#include "base/text.hpp"

namespace yavtest {

StandinKeychain::StandinKeychain(const TempDir& scratch, const std::string& binDir)
    : dir_(scratch.at("keychain")) {
  makeDirs(dir_ + "/items");
  makeDirs(binDir);
  std::filesystem::create_symlink(std::filesystem::path(yavPath()).parent_path() / "yav_security",
                                  binDir + "/security");
}

void StandinKeychain::set(const std::string& service, const std::string& account,
                          const std::string& secret) {
  writeFile(itemPath(dir_, service, account), secret);
}

std::optional<std::string> StandinKeychain::get(const std::string& service,
                                                const std::string& account) const {
  std::string path = itemPath(dir_, service, account);
  if (!fileExists(path)) return std::nullopt;
  return readFile(path);
}

std::map<std::string, std::string> StandinKeychain::items() const {
  std::map<std::string, std::string> all;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/items")) {
    std::string name = e.path().filename().string();
    std::string service = yav::text::hexDecode(name.substr(0, name.find('.'))).value_or("?");
    all[service] = readFile(e.path().string());
  }
  return all;
}

std::string StandinKeychain::calls() const {
  return readFile(dir_ + "/calls");
}

std::string StandinKeychain::input() const {
  return readFile(dir_ + "/stdin");
}

void StandinKeychain::failWith(int status, const std::string& message) {
  writeFile(dir_ + "/fail", std::to_string(status) + " " + message + "\n");
}

void StandinKeychain::dropAdds() {
  writeFile(dir_ + "/drop-adds", "");
}

void StandinKeychain::clearRecord() {
  std::filesystem::remove(dir_ + "/calls");
  std::filesystem::remove(dir_ + "/stdin");
}

void StandinKeychain::lock() {
  writeFile(dir_ + "/" + keychain_mode::kLocked, "");
}

void StandinKeychain::unlock() {
  std::filesystem::remove(dir_ + "/" + keychain_mode::kLocked);
}

void StandinKeychain::refuseWrites(const std::vector<std::string>& services) {
  std::string named;
  for (const std::string& s : services) named += s + "\n";
  writeFile(dir_ + "/" + keychain_mode::kRefuseWrites, named);
}

void StandinKeychain::refuseWritesAfter(int n) {
  writeFile(dir_ + "/" + keychain_mode::kWritesLeft, std::to_string(n));
}

void StandinKeychain::acceptWrites() {
  std::filesystem::remove(dir_ + "/" + keychain_mode::kRefuseWrites);
  std::filesystem::remove(dir_ + "/" + keychain_mode::kWritesLeft);
}

void StandinKeychain::block(const std::string& verb) {
  writeFile(dir_ + "/" + keychain_mode::kBlock, verb);
}

void StandinKeychain::unblock() {
  std::filesystem::remove(dir_ + "/" + keychain_mode::kBlock);
}

void StandinKeychain::claudeOverflows(bool on) {
  if (on) {
    std::filesystem::remove(dir_ + "/" + keychain_mode::kNoOverflow);
  } else {
    writeFile(dir_ + "/" + keychain_mode::kNoOverflow, "");
  }
}

ClaudeWriteResult StandinKeychain::writeAsClaude(const Environment& env,
                                                 const std::string& credentials) {
  KeychainItems items = store();
  return claudeWrite(items, env, credentials, ClaudeOptions::of(items));
}

ClaudeLogin StandinKeychain::readAsClaude(const Environment& env) const {
  KeychainItems items = store();
  return claudeRead(items, env);
}

std::string StandinKeychain::deleteAsClaude(const Environment& env) {
  KeychainItems items = store();
  return claudeDelete(items, env);
}

std::map<std::string, std::string> StandinKeychain::env() const {
  return {{"YAV_TEST_KEYCHAIN", "1"}, {"STANDIN_KEYCHAIN", dir_}};
}

}  // namespace yavtest
