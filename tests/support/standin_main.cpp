// A stand-in for a running Claude Code, for tests of yav beside it. It writes
// Claude Code's two files the way Claude Code does, under the same lock
// folders, in a tight loop until a stop file appears:
//
// - a config save takes <config>.lock, reads the config again, counts itself
//   in the member "standInSaves", writes <config>.tmp.<pid>.<hex> and renames
//   it over the config;
// - a token refresh takes <claude folder>/.oauth_refresh.lock and then
//   <claude folder>.lock, reads the credentials, waits a moment as for the
//   network, and writes new tokens of the same account under
//   <claude folder>/.storage-write.lock.
//
// A lock is a folder: mkdir takes it (it exists: busy, poll again), its
// modification time is set on taking it, and rmdir gives it back. A lock
// older than Claude Code's limit for it was left behind and is taken over.
// Claude Code also renews the time while it holds a lock; the stand-in holds
// its locks for milliseconds, far below any limit, so it has no need to.
//
// usage: yav_standin <home> <stopfile> <resultfile> <seed>
//
// The result file, written at the stop, tells what the stand-in did:
//   saves <config saves made>
//   refreshes <token refreshes made>
//   faults <writes or reads that failed, and texts it could not make sense of>
//   acc<ID> <the newest credentials it issued for that account, as a JSON string>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "base/json.hpp"
#include "claude/config_file.hpp"
#include "claude/login.hpp"
#include "support/standin_io.hpp"

namespace standin {

namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// The ages at which Claude Code takes over a lock as left behind.
constexpr auto kConfigLockStale = 10s;
constexpr auto kStorageLockStale = 15s;
constexpr auto kRefreshLockStale = 60s;

// Each refresh issues tokens of a generation no test login starts with.
constexpr long kFirstGeneration = 100000;

class StandIn {
 public:
  StandIn(const stdfs::path& home, std::uint64_t seed)
      : claudeDir_(home / ".claude"),
        config_(home / ".claude.json"),
        credentials_(claudeDir_ / ".credentials.json"),
        rng_(seed) {}

  void step() {
    if (rng_() % 2 == 0) {
      saveConfig();
    } else {
      refresh();
    }
    // Claude Code does other work between its writes; a writer that never
    // paused would hardly ever let another program in between.
    pause(0, 3);
  }

  void writeResult(const stdfs::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "saves " << saves_ << "\nrefreshes " << refreshes_ << "\nfaults " << faults_ << "\n";
    for (const auto& [id, text] : newest_) {
      out << "acc" << id << " " << yav::json::encodeString(text) << "\n";
    }
  }

 private:
  class Lock {
   public:
    Lock(StandIn& owner, stdfs::path folder, std::chrono::seconds staleAfter)
        : folder_(std::move(folder)), held_(owner.take(folder_, staleAfter)) {}
    ~Lock() {
      std::error_code ec;
      if (held_) stdfs::remove(folder_, ec);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    explicit operator bool() const { return held_; }

   private:
    stdfs::path folder_;
    bool held_;
  };

  // Waits for the lock folder and takes it; false when it cannot be made at
  // all (its parent is missing, say), which no waiting would change. Other
  // errors than "exists" also come and go while another program removes the
  // folder (Windows refuses a new folder whose old one is still open), so
  // they are given some time before giving up.
  bool take(const stdfs::path& folder, std::chrono::seconds staleAfter) {
    for (int odd = 0;;) {
      std::error_code ec;
      if (stdfs::create_directory(folder, ec)) {
        if (!touchFolder(folder)) fault("cannot set the time of " + folder.string());
        return true;
      }
      if (ec && ec != std::errc::file_exists && ++odd > 500) {
        fault("cannot make " + folder.string() + ": " + ec.message());
        return false;
      }
      auto taken = stdfs::last_write_time(folder, ec);
      if (!ec && stdfs::file_time_type::clock::now() - taken > staleAfter) {
        stdfs::remove(folder, ec);
        continue;
      }
      pause(1, 4);
    }
  }

  void saveConfig() {
    Lock lock(*this, stdfs::path(config_) += ".lock", kConfigLockStale);
    if (!lock) return;
    std::optional<std::string> text = readWhole(config_);
    if (!text) return fault("cannot read the config");
    auto [config, err] = yav::json::decodeObject(*text);
    if (err) return fault("the config is not valid JSON: " + err.message());
    double saved = 0;
    if (auto it = config.find("standInSaves"); it != config.end()) {
      saved = yav::json::decodeNumber(it->second).value_or(0);
    }
    config["standInSaves"] = std::to_string(static_cast<long long>(saved) + 1);
    auto [out, eerr] = yav::claude::encodeJSON(config);
    if (eerr) return fault("cannot encode the config: " + eerr.message());
    if (!writeReplacing(config_, out)) return;
    ++saves_;
  }

  void refresh() {
    Lock refreshLock(*this, claudeDir_ / ".oauth_refresh.lock", kRefreshLockStale);
    Lock folderLock(*this, stdfs::path(claudeDir_) += ".lock", kRefreshLockStale);
    if (!refreshLock || !folderLock) return;
    std::optional<std::string> text = readWhole(credentials_);
    if (!text) return;  // not logged in: nothing to refresh
    long id = -1;
    std::string renewed = renewTokens(*text, kFirstGeneration + refreshes_, id);
    if (id < 0) return fault("no test tokens in the credentials");
    pause(1, 5);  // the network call for the new tokens
    {
      Lock storage(*this, claudeDir_ / ".storage-write.lock", kStorageLockStale);
      if (!storage || !writeReplacing(credentials_, renewed)) return;
    }
    newest_[id] = std::move(renewed);
    ++refreshes_;
  }

  // The credentials with every token of their account ("acc<ID>-g<N>") moved
  // to generation gen; id tells whose they are, -1 when no token is there.
  static std::string renewTokens(const std::string& text, long gen, long& id) {
    static constexpr std::string_view kOwner = "test-refresh-acc";
    std::size_t at = text.find(kOwner);
    if (at == std::string::npos) return text;
    const char* first = text.data() + at + kOwner.size();
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), id);
    if (ec != std::errc() || id < 0) {
      id = -1;
      return text;
    }
    std::string tag = "acc" + std::to_string(id) + "-g";
    std::string out;
    std::size_t from = 0;
    for (std::size_t hit; (hit = text.find(tag, from)) != std::string::npos;) {
      std::size_t digits = hit + tag.size();
      std::size_t past = digits;
      while (past < text.size() && text[past] >= '0' && text[past] <= '9') ++past;
      out.append(text, from, digits - from);
      out += std::to_string(gen);
      from = past;
    }
    out.append(text, from);
    return out;
  }

  // Writes a temporary file of a name no one else uses, then renames it over
  // path, as Claude Code does.
  bool writeReplacing(const stdfs::path& path, const std::string& data) {
    char hex[17];
    auto [end, ec] = std::to_chars(hex, hex + sizeof hex - 1, rng_(), 16);
    *end = '\0';
    stdfs::path tmp = path;
    tmp += ".tmp." + std::to_string(processId()) + "." + hex;
    if (!writeNew(tmp, data)) {
      fault("cannot write " + tmp.string());
      return false;
    }
    if (!replace(tmp, path)) {
      std::error_code rec;
      stdfs::remove(tmp, rec);
      fault("cannot rename over " + path.string());
      return false;
    }
    return true;
  }

  void pause(int fromMs, int toMs) {
    int ms = fromMs + static_cast<int>(rng_() % static_cast<std::uint64_t>(toMs - fromMs + 1));
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  void fault(const std::string& what) {
    // The first few tell what went wrong; the count tells how often.
    if (++faults_ <= 5) std::cerr << "yav_standin: " << what << "\n";
  }

  stdfs::path claudeDir_, config_, credentials_;
  std::mt19937_64 rng_;
  long saves_ = 0, refreshes_ = 0, faults_ = 0;
  std::map<long, std::string> newest_;
};

}  // namespace

int run(const std::vector<std::string>& args) {
  std::uint64_t seed = 0;
  if (args.size() != 5 ||
      std::from_chars(args[4].data(), args[4].data() + args[4].size(), seed).ec != std::errc()) {
    std::cerr << "usage: yav_standin <home> <stopfile> <resultfile> <seed>\n";
    return 2;
  }
  StandIn standIn(pathOf(args[1]), seed);
  const stdfs::path stop = pathOf(args[2]);
  std::error_code ec;
  while (!stdfs::exists(stop, ec)) standIn.step();
  standIn.writeResult(pathOf(args[3]));
  return 0;
}

}  // namespace standin
