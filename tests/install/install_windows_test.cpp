#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/fs.hpp"
#include "base/win.hpp"
#include "install/install.hpp"
#include "install/registry_windows.hpp"
#include "support/hold.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

namespace yav::install {
namespace {

using yav::win::narrow;
using yav::win::widen;
using yavtest::fileExists;
using yavtest::makeDirs;
using yavtest::readFile;
using yavtest::ScopedEnv;
using yavtest::TempDir;
using yavtest::writeFile;

// The Path value as the registry holds it, read and written here with the
// plain API so that the code under test is checked against the real store.
struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const RawValue&) const = default;
};

HKEY environmentKey(REGSAM access) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, access, &key), ERROR_SUCCESS);
  return key;
}

std::optional<RawValue> readRaw() {
  HKEY key = environmentKey(KEY_QUERY_VALUE);
  RawValue v;
  DWORD size = 0;
  std::optional<RawValue> out;
  if (RegQueryValueExW(key, L"Path", nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.data.resize(size);
    EXPECT_EQ(RegQueryValueExW(key, L"Path", nullptr, &v.type, v.data.data(), &size),
              ERROR_SUCCESS);
    v.data.resize(size);
    out = v;
  }
  RegCloseKey(key);
  return out;
}

void writeRaw(const std::optional<RawValue>& v) {
  HKEY key = environmentKey(KEY_SET_VALUE);
  if (v) {
    EXPECT_EQ(RegSetValueExW(key, L"Path", 0, v->type, v->data.data(),
                             static_cast<DWORD>(v->data.size())),
              ERROR_SUCCESS);
  } else {
    LSTATUS rc = RegDeleteValueW(key, L"Path");
    EXPECT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) << rc;
  }
  RegCloseKey(key);
}

// A text value's bytes: UTF-16 with its terminating zero.
RawValue textValue(DWORD type, const std::string& text) {
  std::wstring w = widen(text);
  const BYTE* p = reinterpret_cast<const BYTE*>(w.c_str());
  return {type, std::vector<BYTE>(p, p + (w.size() + 1) * sizeof(wchar_t))};
}

// Whether anything writes a value of HKCU\Environment while it watches.
class WriteWatch {
 public:
  WriteWatch()
      : key_(environmentKey(KEY_NOTIFY)), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    EXPECT_EQ(RegNotifyChangeKeyValue(key_, FALSE, REG_NOTIFY_CHANGE_LAST_SET, event_, TRUE),
              ERROR_SUCCESS);
  }
  ~WriteWatch() {
    RegCloseKey(key_);
    CloseHandle(event_);
  }
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;
  bool written() const { return WaitForSingleObject(event_, 200) == WAIT_OBJECT_0; }

 private:
  HKEY key_;
  HANDLE event_;
};

// Counts the WM_SETTINGCHANGE "Environment" messages that reach a top-level
// window of this thread, as they reach the shell.
class BroadcastCounter {
 public:
  BroadcastCounter() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &BroadcastCounter::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"yavtest-broadcast";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                            wc.hInstance, nullptr);
    count_ = 0;
  }
  ~BroadcastCounter() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  }
  BroadcastCounter(const BroadcastCounter&) = delete;
  BroadcastCounter& operator=(const BroadcastCounter&) = delete;
  bool ready() const { return hwnd_ != nullptr; }
  int count() const { return count_; }

 private:
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTINGCHANGE && lp != 0 &&
        std::wstring(reinterpret_cast<const wchar_t*>(lp)) == L"Environment") {
      ++count_;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }
  static inline int count_ = 0;
  HWND hwnd_ = nullptr;
};

// Keeps the user's real Path value safe across a test that rewrites it.
class UserPathTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = readRaw(); }
  void TearDown() override { writeRaw(saved_); }

 private:
  std::optional<RawValue> saved_;
};

TEST_F(UserPathTest, ReadGivesTextAndTypeOfWhatIsStored) {
  auto bytes = [](std::string_view s) { return std::vector<BYTE>(s.begin(), s.end()); };
  struct Case {
    const char* name;
    std::optional<RawValue> stored;
    std::string text;
    DWORD type;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "", REG_EXPAND_SZ},
      {"REG_SZ", textValue(REG_SZ, "C:\\a;;C:\\b;"), "C:\\a;;C:\\b;", REG_SZ},
      {"REG_EXPAND_SZ", textValue(REG_EXPAND_SZ, "%USERPROFILE%\\x;C:\\Tiếng Việt"),
       "%USERPROFILE%\\x;C:\\Tiếng Việt", REG_EXPAND_SZ},
      {"empty REG_SZ", textValue(REG_SZ, ""), "", REG_SZ},
      {"no terminating zero", RawValue{REG_SZ, bytes(std::string_view("a\0;\0b\0", 6))}, "a;b",
       REG_SZ},
      {"odd size", RawValue{REG_SZ, bytes(std::string_view("a\0b\0c", 5))}, "abc", REG_SZ},
      // Types yav leaves alone are not read as text at all.
      {"REG_MULTI_SZ", RawValue{REG_MULTI_SZ, bytes(std::string_view("a\0\0\0b\0\0\0\0\0", 10))},
       "", REG_MULTI_SZ},
      {"REG_BINARY", RawValue{REG_BINARY, bytes(std::string_view("x\0y\0", 4))}, "", REG_BINARY},
      {"REG_DWORD", RawValue{REG_DWORD, bytes(std::string_view("\1\0\0\0", 4))}, "", REG_DWORD},
  };
  for (const auto& c : cases) {
    writeRaw(c.stored);
    auto [got, err] = readUserPath();
    ASSERT_FALSE(err) << c.name << ": " << err.message();
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.type, c.type) << c.name;
  }
}

TEST_F(UserPathTest, WriteStoresTheTextUnderTheGivenType) {
  for (DWORD type : {DWORD{REG_SZ}, DWORD{REG_EXPAND_SZ}}) {
    for (const std::string& text : {std::string("C:\\a;%LOCALAPPDATA%\\b"), std::string("")}) {
      ASSERT_FALSE(writeUserPath(text, type));
      EXPECT_EQ(readRaw(), textValue(type, text)) << type << " " << text;
    }
  }

  writeRaw(textValue(REG_SZ, "before"));
  WriteWatch watch;
  Error err = writeUserPath(std::string("a\0b", 3), REG_SZ);
  EXPECT_TRUE(err);
  EXPECT_FALSE(watch.written());
  EXPECT_EQ(readRaw(), textValue(REG_SZ, "before"));
}

TEST_F(UserPathTest, AddAndRemoveKeepTheValueType) {
  const std::string dir = "C:\\Users\\u\\AppData\\Local\\Programs\\yav";
  struct Case {
    const char* name;
    std::optional<RawValue> stored;
    RawValue afterAdd;
    RawValue afterRemove;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, textValue(REG_EXPAND_SZ, dir), textValue(REG_EXPAND_SZ, "")},
      {"REG_SZ", textValue(REG_SZ, "C:\\a;;C:\\b;"), textValue(REG_SZ, "C:\\a;C:\\b;" + dir),
       textValue(REG_SZ, "C:\\a;C:\\b")},
      {"REG_EXPAND_SZ", textValue(REG_EXPAND_SZ, "%SystemRoot%"),
       textValue(REG_EXPAND_SZ, "%SystemRoot%;" + dir), textValue(REG_EXPAND_SZ, "%SystemRoot%")},
  };
  for (const auto& c : cases) {
    writeRaw(c.stored);
    EXPECT_FALSE(onPath(dir)) << c.name;
    auto [added, err] = addToUserPath(dir);
    ASSERT_FALSE(err) << c.name << ": " << err.message();
    EXPECT_TRUE(added.changed) << c.name;
    EXPECT_EQ(added.typeLeftAlone, "") << c.name;
    EXPECT_EQ(readRaw(), c.afterAdd) << c.name;
    EXPECT_TRUE(onPath(dir)) << c.name;

    ASSERT_FALSE(removeFromUserPath(dir)) << c.name;
    EXPECT_EQ(readRaw(), c.afterRemove) << c.name;
    EXPECT_FALSE(onPath(dir)) << c.name;
  }
}

TEST_F(UserPathTest, NothingIsWrittenWhenNothingChanges) {
  const std::string dir = "C:\\Users\\u\\AppData\\Local\\Programs\\yav";
  {
    // Already there, in other letters and with a trailing backslash.
    writeRaw(textValue(REG_SZ, "a;;C:\\USERS\\U\\AppData\\Local\\Programs\\YAV\\;"));
    WriteWatch watch;
    auto [added, err] = addToUserPath(dir);
    ASSERT_FALSE(err) << err.message();
    EXPECT_FALSE(added.changed);
    EXPECT_TRUE(onPath(dir));
    EXPECT_FALSE(watch.written());
  }
  {
    writeRaw(std::nullopt);
    WriteWatch watch;
    EXPECT_FALSE(removeFromUserPath(dir));
    EXPECT_FALSE(watch.written());
    EXPECT_EQ(readRaw(), std::nullopt);
  }
  // The watch itself does see a write.
  WriteWatch watch;
  ASSERT_FALSE(addToUserPath(dir).err);
  EXPECT_TRUE(watch.written());
}

// A value of another type than REG_SZ or REG_EXPAND_SZ is neither added to
// nor taken from, even when it names the folder, and is never rewritten.
TEST_F(UserPathTest, AValueOfAnotherTypeIsLeftAlone) {
  const std::string dir = "C:\\Users\\u\\AppData\\Local\\Programs\\yav";
  auto bytes = [](std::string_view s) { return std::vector<BYTE>(s.begin(), s.end()); };
  std::vector<BYTE> entries = textValue(REG_MULTI_SZ, "C:\\Tools").data;
  std::vector<BYTE> second = textValue(REG_MULTI_SZ, dir).data;
  entries.insert(entries.end(), second.begin(), second.end());
  entries.insert(entries.end(), {0, 0});
  struct Case {
    RawValue stored;
    std::string name;
  };
  const std::vector<Case> cases = {
      {RawValue{REG_MULTI_SZ, entries}, "REG_MULTI_SZ"},
      {RawValue{REG_BINARY, textValue(REG_SZ, "C:\\Tools;" + dir).data}, "REG_BINARY"},
      {RawValue{REG_DWORD, bytes(std::string_view("\1\0\0\0", 4))}, "REG_DWORD"},
      {RawValue{REG_NONE, {}}, "REG_NONE"},
      {RawValue{0x1234, bytes("x")}, "type 4660"},
  };
  for (const auto& c : cases) {
    writeRaw(c.stored);
    WriteWatch watch;
    auto [added, err] = addToUserPath(dir);
    ASSERT_FALSE(err) << c.name << ": " << err.message();
    EXPECT_FALSE(added.changed) << c.name;
    EXPECT_EQ(added.typeLeftAlone, c.name);
    EXPECT_FALSE(onPath(dir)) << c.name;
    EXPECT_FALSE(removeFromUserPath(dir)) << c.name;
    EXPECT_FALSE(watch.written()) << c.name;
    EXPECT_EQ(readRaw(), c.stored) << c.name;
  }
}

TEST_F(UserPathTest, ChangeIsAnnouncedOnlyAfterAWrite) {
  BroadcastCounter broadcasts;
  if (!broadcasts.ready()) GTEST_SKIP() << "no top-level window can be made here (no display)";
  const std::string dir = "C:\\Users\\u\\AppData\\Local\\Programs\\yav";
  writeRaw(textValue(REG_SZ, "C:\\a;" + dir));
  EXPECT_TRUE(onPath(dir));
  EXPECT_FALSE(addToUserPath(dir).err);
  EXPECT_FALSE(removeFromUserPath("C:\\absent"));
  EXPECT_TRUE(writeUserPath(std::string("a\0b", 3), REG_SZ));
  EXPECT_EQ(broadcasts.count(), 0);

  ASSERT_FALSE(removeFromUserPath(dir));
  EXPECT_EQ(broadcasts.count(), 1);
  ASSERT_FALSE(addToUserPath(dir).err);
  EXPECT_EQ(broadcasts.count(), 2);
}

// A scratch LocalAppData, a scratch home and a saved Path value.
class InstallWindows : public UserPathTest {
 protected:
  TempDir scratch;
  std::string local = scratch.at("Local");
  std::string dir = scratch.at("Local\\Programs\\yav");
  std::string target = dir + "\\yav.exe";
  ScopedEnv localVar{"LocalAppData", local};

  void SetUp() override {
    UserPathTest::SetUp();
    makeDirs(local);
    writeRaw(textValue(REG_EXPAND_SZ, "%SystemRoot%\\system32;C:\\Tools"));
  }

  std::string pathText() {
    auto [p, err] = readUserPath();
    EXPECT_FALSE(err) << err.message();
    return p.text;
  }

  std::string selfBytes() {
    auto [exe, err] = currentExe();
    EXPECT_FALSE(err) << err.message();
    return readFile(exe);
  }
};

TEST_F(InstallWindows, SamePathCleansAndIgnoresLetterCase) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"C:\\Users\\U\\AppData\\Local\\Programs\\yav\\YAV.EXE",
       "c:\\users\\u\\appdata\\local\\programs\\yav\\yav.exe", true},
      {"C:/Users//u/./AppData/x/../Local\\Programs\\yav\\",
       "C:\\Users\\u\\AppData\\Local\\Programs\\yav", true},
      {"C:\\Đức\\yav.exe", "c:\\đức\\YAV.exe", true},
      {"C:\\a\\yav.exe", "C:\\a\\yav.exe.old", false},
      {"C:\\a\\yav.exe", "D:\\a\\yav.exe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST_F(InstallWindows, InstallCopiesAndPutsTheFolderOnThePath) {
  auto [res, err] = install();
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(res.dir, dir);
  EXPECT_EQ(res.exe, target);
  EXPECT_TRUE(res.pathChanged);
  EXPECT_TRUE(res.onPath);
  EXPECT_EQ(readFile(target), selfBytes());
  EXPECT_EQ(pathText(), "%SystemRoot%\\system32;C:\\Tools;" + dir);
  EXPECT_FALSE(isInstalled());

  // Again, as an update from a downloaded copy over an older installed one.
  writeFile(target, "older version");
  {
    WriteWatch watch;
    auto [again, err2] = install();
    ASSERT_FALSE(err2) << err2.message();
    EXPECT_FALSE(again.pathChanged);
    EXPECT_TRUE(again.onPath);
    EXPECT_FALSE(watch.written());
  }
  EXPECT_EQ(readFile(target), selfBytes());
  EXPECT_FALSE(fileExists(target + ".old"));
  EXPECT_FALSE(fileExists(target + ".yav.tmp"));

  // The user took the folder off the Path; installing puts it back.
  writeRaw(textValue(REG_EXPAND_SZ, "C:\\Tools"));
  auto [back, err3] = install();
  ASSERT_FALSE(err3) << err3.message();
  EXPECT_TRUE(back.pathChanged);
  EXPECT_EQ(pathText(), "C:\\Tools;" + dir);
}

TEST_F(InstallWindows, UninstallFromAnotherCopyRemovesEntryAndFolderAtOnce) {
  ASSERT_FALSE(install().err);
  writeFile(dir + "\\notes.txt", "x");
  std::string profile = scratch.at("home\\.yavhome\\profiles\\w\\credentials.json");
  writeFile(profile, "{}");

  ASSERT_FALSE(uninstall());
  EXPECT_FALSE(fileExists(dir));
  EXPECT_TRUE(fileExists(local));
  EXPECT_TRUE(fileExists(profile));
  EXPECT_EQ(pathText(), "%SystemRoot%\\system32;C:\\Tools");

  // Nothing installed any more: no failure, and no registry write.
  WriteWatch watch;
  EXPECT_FALSE(uninstall());
  EXPECT_FALSE(watch.written());
}

TEST_F(InstallWindows, UnsetLocalAppDataFailsEveryOperation) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv unset("LOCALAPPDATA", value);
    WriteWatch watch;
    auto [res, err] = install();
    EXPECT_EQ(err.message(), "%LocalAppData% is not defined");
    EXPECT_TRUE(res.dir.empty() && res.exe.empty() && !res.pathChanged && !res.onPath);
    EXPECT_EQ(uninstall().message(), "%LocalAppData% is not defined");
    EXPECT_FALSE(isInstalled());
    EXPECT_FALSE(watch.written());
  }
}

TEST_F(InstallWindows, DelayedRemovalRefusesNamesThatCmdWouldMisread) {
  for (const std::string& name :
       {std::string("100%"), std::string("%TEMP%"), std::string("a\"b")}) {
    std::string odd = scratch.at(name);
    EXPECT_FALSE(checkRemovable(odd, false)) << name;
    Error err = checkRemovable(odd, true);
    EXPECT_TRUE(err) << name;
    Error rerr = removeInstalled(odd, true);
    EXPECT_EQ(rerr.message(), err.message()) << name;
  }
  EXPECT_FALSE(checkRemovable(dir, true));
}

TEST_F(InstallWindows, CurrentExeIsThisTestProgram) {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  auto [exe, err] = currentExe();
  ASSERT_FALSE(err) << err.message();
  EXPECT_TRUE(samePath(exe, narrow(std::wstring_view(buf, n)))) << exe;
  EXPECT_NE(exe.rfind("\\\\?\\", 0), 0u) << exe;
}

// What tells one file from another of the same name.
std::pair<DWORD, DWORD> fileId(const std::string& path) {
  HANDLE h =
      CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  EXPECT_TRUE(h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) << path;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return {info.nFileIndexHigh, info.nFileIndexLow};
}

// The real program, installed and run from its place.
class InstallWindowsBinary : public InstallWindows {
 protected:
  yavtest::RunResult run(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "") {
    yavtest::RunOptions o;
    o.args = args;
    o.env = {{"LOCALAPPDATA", local}, {"USERPROFILE", scratch.at("home")}, {"YAV_LANG", "en"}};
    o.input = input;
    return yavtest::runProgram(program, o);
  }

  static bool gone(const std::string& path, std::chrono::seconds within) {
    auto end = std::chrono::steady_clock::now() + within;
    while (fileExists(path)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
  }
};

TEST_F(InstallWindowsBinary, InstalledCopyReinstallsAndRemovesItself) {
  makeDirs(scratch.at("home"));
  auto r = run(yavtest::yavPath(), {"install"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Installed " + target), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Added " + dir + " to your PATH"), std::string::npos) << r.out;
  ASSERT_EQ(readFile(target), readFile(yavtest::yavPath()));

  // The installed copy knows itself: it copies nothing over itself (the file
  // stays the very same file) and puts back the Path entry the user removed.
  writeRaw(textValue(REG_EXPAND_SZ, "C:\\Tools"));
  auto before = fileId(target);
  r = run(target, {"install"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(fileId(target), before);
  EXPECT_FALSE(fileExists(target + ".old"));
  EXPECT_EQ(pathText(), "C:\\Tools;" + dir);
  writeRaw(textValue(REG_EXPAND_SZ, "%SystemRoot%\\system32;C:\\Tools;" + dir));

  r = run(target, {"uninstall"}, "y\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(pathText(), "%SystemRoot%\\system32;C:\\Tools");
  // The folder outlives the program that asked for its removal: the hidden
  // cmd.exe still waits, and nothing it inherited held up our end of the
  // output pipes.
  EXPECT_TRUE(fileExists(target));
  EXPECT_TRUE(gone(dir, std::chrono::seconds(30))) << dir;
  EXPECT_TRUE(fileExists(local));
}

TEST_F(InstallWindowsBinary, InstalledCopyInAFolderCmdWouldMisreadIsLeftWhole) {
  std::string oddLocal = scratch.at("100%");
  std::string oddDir = oddLocal + "\\Programs\\yav";
  local = oddLocal;
  makeDirs(oddDir);
  ASSERT_FALSE(copyExe(yavtest::yavPath(), oddDir + "\\yav.exe"));
  writeRaw(textValue(REG_SZ, "C:\\Tools;" + oddDir));

  auto r = run(oddDir + "\\yav.exe", {"uninstall"}, "y\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find("Uninstall failed: cannot remove"), std::string::npos) << r.err;
  EXPECT_EQ(readRaw(), textValue(REG_SZ, "C:\\Tools;" + oddDir));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_TRUE(fileExists(oddDir + "\\yav.exe"));
}

// The installer leaves a Path value of a type it does not edit as it is,
// says so instead of claiming the folder was added, and still installs;
// uninstalling (from another copy) leaves the value alone as well, though it
// names the folder.
TEST_F(InstallWindowsBinary, APathOfAnotherTypeIsLeftAloneAndNamed) {
  std::vector<BYTE> entries = textValue(REG_MULTI_SZ, "%SystemRoot%\\system32").data;
  std::vector<BYTE> second = textValue(REG_MULTI_SZ, "C:\\Tools").data;
  entries.insert(entries.end(), second.begin(), second.end());
  entries.insert(entries.end(), {0, 0});
  struct Case {
    RawValue stored;
    std::string type;
  };
  const std::vector<Case> cases = {
      {RawValue{REG_MULTI_SZ, entries}, "REG_MULTI_SZ"},
      {RawValue{REG_BINARY, textValue(REG_SZ, "C:\\Tools;" + dir).data}, "REG_BINARY"},
  };
  makeDirs(scratch.at("home"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    writeRaw(c.stored);
    auto r = run(yavtest::yavPath(), {"install"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readRaw(), c.stored);
    const std::string said = "  Your Path setting has a type yav does not change (" + c.type +
                             "); add " + dir + " to it yourself\n";
    EXPECT_NE(r.out.find("  Installed " + target + "\n" + said + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("to your PATH"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Next steps:"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(target), readFile(yavtest::yavPath()));

    r = run(yavtest::yavPath(), {"uninstall"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readRaw(), c.stored);
    EXPECT_FALSE(fileExists(dir));
  }
}

// The copy an update set aside still runs when the next update comes: it
// cannot be set aside again, the install says why, and the installed copy
// is the one that was there.
TEST_F(InstallWindowsBinary, AnUpdateWhileAnOlderCopyRunsLosesNothing) {
  makeDirs(scratch.at("home"));
  makeDirs(dir);
  // Any running program in the installed copy's place will do.
  writeFile(target, readFile(yavtest::holdProgram()));
  const std::string held = scratch.at("held");
  writeFile(held, "x");
  yavtest::HeldFile older(held, 8000, yavtest::HeldFile::Share::None, target);
  ASSERT_TRUE(older.began()) << older.report();

  auto r = run(yavtest::yavPath(), {"install"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(fileExists(target + ".old"));
  const auto updated = fileId(target);

  const auto start = std::chrono::steady_clock::now();
  r = run(yavtest::yavPath(), {"install"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: An older yav is still running from " + target +
                       ".old, so the installed copy cannot be replaced yet; nothing was lost, yav "
                       "is installed as it was. Close that yav and run yav install again\n");
  EXPECT_EQ(fileId(target), updated);
  EXPECT_EQ(readFile(target), readFile(yavtest::yavPath()));
  EXPECT_FALSE(fileExists(target + ".yav.tmp"));
  older.wait();

  // Once it has ended, the next update goes through.
  r = run(yavtest::yavPath(), {"install"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(fileExists(target + ".old"));
}

// The Path may name the install folder through variables, as the system
// expands them, in any letter case: that entry is the folder, and no second
// one is added; uninstalling takes it away.
TEST_F(InstallWindowsBinary, AnEntryThatExpandsToTheFolderIsTheFolder) {
  makeDirs(scratch.at("home"));
  const std::string entries[] = {
      "%LOCALAPPDATA%\\Programs\\yav",
      "%localappdata%\\programs\\YAV\\",
  };
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    const RawValue stored = textValue(REG_EXPAND_SZ, "C:\\Tools;" + entry);
    writeRaw(stored);
    auto r = run(yavtest::yavPath(), {"install"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readRaw(), stored);
    EXPECT_EQ(r.out.find("to your PATH"), std::string::npos) << r.out;

    r = run(yavtest::yavPath(), {"uninstall"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(pathText(), "C:\\Tools");
  }
}

// The system keeps no more than 32767 characters of a variable: a Path that
// the folder would take past that is left as it was, with one line that
// says why, and yav is installed all the same.
TEST_F(InstallWindowsBinary, APathThatWouldGrowTooLongIsLeftAsItWas) {
  makeDirs(scratch.at("home"));
  struct Case {
    const char* name;
    std::size_t room;  // characters left before the limit
    bool added;
  };
  const Case cases[] = {
      {"the folder fits exactly", 1 + dir.size(), true},
      {"one character too many", dir.size(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = "C:\\" + std::string(32767 - c.room - 3, 'a');
    const RawValue stored = textValue(REG_EXPAND_SZ, text);
    writeRaw(stored);
    auto r = run(yavtest::yavPath(), {"install"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readFile(target), readFile(yavtest::yavPath()));
    if (c.added) {
      EXPECT_EQ(pathText(), text + ";" + dir);
      EXPECT_EQ(pathText().size(), 32767u);
      continue;
    }
    EXPECT_EQ(readRaw(), stored);
    const std::string said = "  Your Path setting would grow to 32768 characters with " + dir +
                             " on it, past the 32767 Windows keeps; it was left as it was: make "
                             "room in it and run yav install again\n";
    EXPECT_NE(r.out.find("  Installed " + target + "\n" + said + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("to your PATH"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace yav::install
