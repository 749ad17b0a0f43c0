// Each completion script loaded in its real shell, completing a command,
// a profile name and a value, with the built yav first on the search path.
#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "support/claude_home.hpp"

namespace {

class ShellCompletion : public yavtest::ClaudeHome {
 protected:
  void SetUp() override {
    ClaudeHome::SetUp();
    saveProfile(yavtest::makeLogin("home"));
    saveProfile(yavtest::makeLogin("work"));
    // A folder made by hand whose name a shell would run if it expanded it.
    saveProfile(yavtest::makeLogin("evil"), "$(touch${IFS}PWNED)");
    writeFile(home.at("yav.bash"), yav({"completion", "bash"}).out);
    writeFile(home.at("yav.zsh"), yav({"completion", "zsh"}).out);
    writeFile(home.at("yav.fish"), yav({"completion", "fish"}).out);
  }
  static void writeFile(const std::string& path, const std::string& text) {
    yavtest::writeFile(path, text);
  }

  // Runs a shell's script text in that shell, the way a person's would.
  // The shell starts in the home, where a name that was run leaves PWNED.
  yavtest::RunResult shell(const std::string& program, const std::vector<std::string>& args) {
    yavtest::RunOptions opts;
    opts.args = args;
    opts.args.back() = "cd \"$HOME\" || exit 8; " + opts.args.back();
    opts.env = {{"HOME", home.path()},
                {"PATH", yav::fs::dir(yavtest::yavPath()) + ":/usr/bin:/bin"},
                {"YAV_LANG", "en"}};
    yavtest::RunResult r = yavtest::runProgram(program, opts);
    EXPECT_FALSE(yavtest::fileExists(home.at("PWNED"))) << "a profile's name was run";
    return r;
  }
};

// What each shell offers: after `yav wo`, after `yav run ` and after
// `yav lang `.
const char* const kOffers = "work\n--\nhome\nwork\n--\nen\nvi\nauto\n";

TEST_F(ShellCompletion, Bash) {
  yavtest::RunResult r =
      shell("/bin/bash", {"-c",
                          "source \"$HOME/yav.bash\"; complete -p yav >/dev/null || exit 9; "
                          "show() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _yav; "
                          "printf '%s\\n' \"${COMPREPLY[@]}\"; }; "
                          "show yav wo; echo --; show yav run ''; echo --; show yav lang ''"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kOffers);
}

TEST_F(ShellCompletion, Zsh) {
  // zsh's completion system is loaded for real; compadd, which only works
  // inside a completion widget, is stood in for to show the offers.
  yavtest::RunResult r =
      shell("/usr/bin/zsh", {"-f", "-c",
                             "autoload -U compinit && compinit -u -d \"$HOME/.zcompdump\"; "
                             "source \"$HOME/yav.zsh\"; [[ $_comps[yav] == _yav ]] || exit 9; "
                             "compadd() { [[ $1 == -- ]] && shift; print -l -- \"$@\"; }; "
                             "words=(yav wo); CURRENT=2; _yav | grep '^wo'; echo --; "
                             "words=(yav run ''); CURRENT=3; _yav; echo --; "
                             "words=(yav lang ''); CURRENT=3; _yav"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kOffers);
}

TEST_F(ShellCompletion, Fish) {
  yavtest::RunResult r = shell(
      "/usr/bin/fish", {"--no-config", "-c",
                        "source $HOME/yav.fish; complete -C 'yav wo'; printf '%s\\n' --; "
                        "complete -C 'yav run '; printf '%s\\n' --; complete -C 'yav lang '"});
  EXPECT_EQ(r.status, 0) << r.err;
  // fish sorts what it offers.
  EXPECT_EQ(r.out, "work\n--\nhome\nwork\n--\nauto\nen\nvi\n");
}

}  // namespace
