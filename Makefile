# The README's commands. Everything that is missing is installed first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_GEN := -G "Unix Makefiles"
# The release of the real Claude Code that make test-claude runs the tests
# against: a version, or latest for the newest the npm registry names.
CLAUDE_VERSION ?= latest
# The test suites that run yav against the real Claude Code. On Linux ctest
# names a test Suite.Test, or Prefix/Suite.Test/N when it has parameters.
REAL_CLAUDE_SUITES := RealClaude RealClaudeLogout RunningClaude ClaudeJudge LinkedClaudeFiles
empty :=
space := $(empty) $(empty)
REAL_CLAUDE_CTEST := (^|/)($(subst $(space),|,$(REAL_CLAUDE_SUITES)))\.
REAL_CLAUDE_GTEST := $(subst $(space),:,$(foreach s,$(REAL_CLAUDE_SUITES),$(s).* */$(s).*))

.PHONY: all deps build windows macos macos-arm64 macos-x64 run test test-linux test-linux-build \
	test-windows test-claude test-claude-linux test-claude-windows test-dist dist fuzz bench \
	format clean

all: build

deps:
	@scripts/deps.sh run

build: deps
	@cmake -S . -B $(BUILD)/linux $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DYAV_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/linux -j $(JOBS)

run: build
	@$(BUILD)/linux/yav $(ARGS)

windows:
	@scripts/deps.sh test
	@cmake -S . -B $(BUILD)/windows $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
		-DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)/windows -j $(JOBS)

# The macOS programs, cross-built with Zig, which scripts/zig.sh installs.
# Nothing here can run a Mac program, so each is only checked to be a Mach-O
# executable for its processor.
macos: macos-arm64 macos-x64
	@echo "macOS: $(BUILD)/macos-arm64/yav (Apple silicon), $(BUILD)/macos-x64/yav (Intel)"

macos-arm64: ZIG_ARCH := aarch64
macos-arm64: MACHO_ARCH := arm64
macos-x64: ZIG_ARCH := x86_64
macos-x64: MACHO_ARCH := x86_64
macos-arm64 macos-x64:
	@scripts/deps.sh test
	@zig=$$(scripts/zig.sh) && cmake -S . -B $(BUILD)/$@ $(CMAKE_GEN) \
		-DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake -DYAV_ZIG="$$zig" -DYAV_MACOS_ARCH=$(ZIG_ARCH) \
		-DCMAKE_BUILD_TYPE=Release -DYAV_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/$@ -j $(JOBS)
	@kind=$$(file -b $(BUILD)/$@/yav) && case "$$kind" in \
		"Mach-O 64-bit $(MACHO_ARCH) executable"*) ;; \
		*) echo "$(BUILD)/$@/yav is no Mach-O $(MACHO_ARCH) executable: $$kind" >&2; exit 1;; \
	esac

test-linux-build:
	@scripts/deps.sh test
	@cmake -S . -B $(BUILD)/test-linux $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DYAV_SANITIZE=ON \
		-DYAV_KEYCHAIN_STANDIN=ON >/dev/null
	@cmake --build $(BUILD)/test-linux -j $(JOBS)

# The suites that run the real Claude Code, against the release $(1) (a shell
# word), which scripts/claude-code.sh installs; an install that fails stops
# the run, and so does a list of suites that names no test.
real-claude-linux = claude=$$(scripts/claude-code.sh --version $(1)) && \
	echo "The real-Claude suites against Claude Code $(1):" && (cd $(BUILD)/test-linux && \
	YAV_REAL_CLAUDE="$$claude" ctest --output-on-failure --no-tests=error -R '$(REAL_CLAUDE_CTEST)')
real-claude-windows = echo "The real-Claude suites under Wine against Claude Code $(1):" && \
	scripts/wine-test.sh --claude-version $(1) $(BUILD)/windows --gtest_filter='$(REAL_CLAUDE_GTEST)'
# The pinned releases before the newest, oldest first.
older-claudes = $$(scripts/claude-code.sh $(1) --pinned | sed '$$d')

# One test at a time: the tests run real processes, and one test's fake
# `claude` must not look like a running Claude Code to another's switch.
# The whole suite runs against the newest pinned Claude Code, and the suites
# that run it against each older pinned release too.
test-linux: test-linux-build
	@claude=$$(scripts/claude-code.sh) && cd $(BUILD)/test-linux && \
		YAV_REAL_CLAUDE="$$claude" ctest --output-on-failure
	@for v in $(call older-claudes,linux); do $(call real-claude-linux,$$v) || exit 1; done

test-windows: windows
	@scripts/wine-test.sh $(BUILD)/windows
	@for v in $(call older-claudes,windows); do $(call real-claude-windows,$$v) || exit 1; done

# The suites that run the real Claude Code, against CLAUDE_VERSION, pinned or
# not: to see early what a new release changes.
test-claude: test-claude-linux test-claude-windows

test-claude-linux: test-linux-build
	@$(call real-claude-linux,$(CLAUDE_VERSION))

test-claude-windows: windows
	@$(call real-claude-windows,$(CLAUDE_VERSION))

# The same commit must give the same archives: two clones built apart.
test-dist:
	@scripts/deps.sh test
	@JOBS=$(JOBS) scripts/dist-test.sh

test: test-linux test-windows test-dist macos

dist:
	@scripts/deps.sh test
	@JOBS=$(JOBS) scripts/dist.sh $(BUILD)

fuzz:
	@scripts/deps.sh fuzz
	@scripts/fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

bench:
	@scripts/deps.sh run
	@scripts/bench.sh $(BUILD)/bench

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD)
