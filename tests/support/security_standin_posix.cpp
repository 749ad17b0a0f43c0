// A stand-in for macOS's `security` program, enough of it for Claude Code's
// generic-password items: find-generic-password (with -w), add-generic-password
// (-U, -w or -X), delete-generic-password, and -i, which reads those commands
// from standard input with their words quoted as a shell would. Items are
// files in $STANDIN_KEYCHAIN/items; every run appends its arguments to
// $STANDIN_KEYCHAIN/calls and what -i read on standard input to
// $STANDIN_KEYCHAIN/stdin, so that a test can tell where a secret travelled.
// Files in $STANDIN_KEYCHAIN set modes (see claude_storage.hpp): "fail"
// ("<status> <message>") makes every run fail so; "drop-adds" makes every
// add seem to work but store nothing; "locked" fails every command on an
// item that exists as a locked Keychain does; "refuse-writes" fails every add
// (or those to the services it names), "writes-left" every add past a count;
// "block" keeps a command waiting, as a Keychain prompt does.
//
// Two more verbs are the fake claude's, Claude Code's own storage done here
// with its names taken from the environment:
//   security claude-write    stores standard input's bytes as Claude Code's
//                            login: in the Keychain, split over an overflow
//                            item when too long, else in its plaintext file;
//                            status 1 when neither
//   security claude-read     prints its login as it reads it, a missing
//                            overflow item put back from its backup first;
//                            status 1 when there is none
//   security claude-delete   its logout
// Their Keychain commands meet the same items and modes as the ones above.
// Only the verb goes into the record, which stays one of what yav's own
// runs hand the program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/claude_storage.hpp"
#include "support/keychain_standin.hpp"

namespace {

std::string root() {
  const char* d = std::getenv("STANDIN_KEYCHAIN");
  return d != nullptr ? d : ".";
}

void append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

// The options of one command: -a, -s, -w (with or without a value), -X, -U.
struct Command {
  std::string verb;
  std::map<std::string, std::optional<std::string>> opts;
  bool bad = false;
};

Command parse(const std::vector<std::string>& words) {
  Command c;
  if (words.empty()) {
    c.bad = true;
    return c;
  }
  c.verb = words[0];
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool takesValue = w == "-a" || w == "-s" || w == "-X" || w == "-l";
    bool flag = w == "-U" || w == "-w";
    if (takesValue && i + 1 < words.size()) {
      c.opts[w] = words[++i];
    } else if (w == "-w" && c.verb == "add-generic-password" && i + 1 < words.size()) {
      c.opts[w] = words[++i];
    } else if (flag) {
      c.opts[w] = std::nullopt;
    } else {
      c.bad = true;
    }
  }
  return c;
}

int report(const yavtest::SecurityRun& run, std::ostream& out) {
  out << run.out;
  std::cerr << run.err;
  return run.status;
}

// Waits while the block mode holds this verb up, a minute at most.
void waitIfBlocked(const std::string& verb) {
  const std::string mode = root() + "/" + yavtest::keychain_mode::kBlock;
  for (int i = 0; i < 3000; ++i) {
    std::ifstream in(mode);
    if (!in) return;
    std::string named;
    std::getline(in, named);
    if (!named.empty() && named != verb) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int runCommand(const Command& c, yavtest::KeychainItems& items, std::ostream& out) {
  waitIfBlocked(c.verb);
  if (c.bad || c.opts.count("-a") == 0 || c.opts.count("-s") == 0) {
    std::cerr << "security: bad arguments\n";
    return 2;
  }
  std::string service = *c.opts.at("-s"), account = *c.opts.at("-a");
  if (c.verb == "find-generic-password") {
    return report(items.find(service, account, c.opts.count("-w") != 0), out);
  }
  if (c.verb == "delete-generic-password") return report(items.remove(service, account), out);
  if (c.verb == "add-generic-password") {
    std::string secret;
    if (auto it = c.opts.find("-X"); it != c.opts.end()) {
      const std::string& hex = *it->second;
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        secret.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
    } else if (auto w = c.opts.find("-w"); w != c.opts.end() && w->second) {
      secret = *w->second;
    }
    return report(items.add(service, account, secret, c.opts.count("-U") != 0), out);
  }
  std::cerr << "security: unknown command " << c.verb << "\n";
  return 2;
}

// Claude Code's own storage, for the fake claude.
int runClaude(const std::vector<std::string>& args, yavtest::KeychainItems& items) {
  const yavtest::Environment env = yavtest::processEnvironment();
  if (args.size() == 1 && args[0] == "claude-write") {
    std::stringstream text;
    text << std::cin.rdbuf();
    yavtest::ClaudeWriteResult r =
        yavtest::claudeWrite(items, env, text.str(), yavtest::ClaudeOptions::of(items));
    if (!r.error.empty()) std::cerr << r.error << "\n";
    switch (r.saved) {
      case yavtest::ClaudeSaved::Keychain:
        std::cout << "keychain";
        if (r.slot) std::cout << ", overflow slot " << *r.slot;
        std::cout << "\n";
        return 0;
      case yavtest::ClaudeSaved::PlaintextFile:
        std::cout << "plaintext file\n";
        return 0;
      case yavtest::ClaudeSaved::Nothing:
        return 1;
    }
    return 1;
  }
  if (args.size() == 1 && args[0] == "claude-read") {
    yavtest::ClaudeLogin login = yavtest::claudeRead(items, env);
    if (!login.error.empty()) std::cerr << login.error << "\n";
    if (!login.text) return 1;
    std::cout << *login.text;
    return 0;
  }
  if (args.size() == 1 && args[0] == "claude-delete") {
    std::string err = yavtest::claudeDelete(items, env);
    if (err.empty()) return 0;
    std::cerr << err << "\n";
    return 1;
  }
  std::cerr << "security: bad arguments\n";
  return 2;
}

// Words as security -i splits a line: blanks between them, double quotes
// around words with blanks, a backslash taking the next character as it is.
std::optional<std::vector<std::string>> split(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (ch == '\\' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else if (ch == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((ch == ' ' || ch == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += ch;
      inWord = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string joined;
  for (const std::string& a : args) joined += (joined.empty() ? "" : " ") + a;
  append(root() + "/calls", joined + "\n");
  yavtest::KeychainItems items(root());
  // Claude Code meets the fail mode in each of its commands, as it would.
  if (!args.empty() && args[0].rfind("claude-", 0) == 0) return runClaude(args, items);
  if (auto fail = items.failMode()) return report(*fail, std::cout);
  if (args.size() == 1 && args[0] == "-i") {
    std::string line;
    int status = 0;
    while (std::getline(std::cin, line)) {
      append(root() + "/stdin", line + "\n");
      if (line.size() + 1 > yavtest::StandinKeychain::kMaxLine) {
        std::cerr << "security: line too long\n";
        status = 1;
        continue;
      }
      auto words = split(line);
      if (!words) {
        std::cerr << "security: unbalanced quotes\n";
        status = 1;
        continue;
      }
      if (words->empty()) continue;
      // Like the real program, -i goes on after a command that fails.
      status = runCommand(parse(*words), items, std::cout);
    }
    return status;
  }
  return runCommand(parse(args), items, std::cout);
}
