// yav_hold <path> <milliseconds> [<report file> [read]]
//
// Holds a file open without sharing it at all, as an editor, a virus scanner
// or a backup tool may, so that every other open of it fails with a sharing
// violation meanwhile; with "read", others may still read it, but not
// replace or delete it. Prints "held" once it holds the file, and writes the
// same into the report file, whose appearance tells a test that the hold
// has begun while this program still runs. A file it cannot hold is
// reported as "failed <error code>" and ends it with status 1.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void report(const wchar_t* reportFile, const std::string& text) {
  // Straight to the handle: the C runtime's text mode would add a CR.
  const std::string line = text + "\n";
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &done,
            nullptr);
  if (reportFile == nullptr) return;
  // Whole or not at all: written beside, then renamed into place.
  const std::wstring tmp = std::wstring(reportFile) + L".tmp";
  HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  done = 0;
  const bool written = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
                       done == text.size();
  CloseHandle(h);
  if (written) MoveFileExW(tmp.c_str(), reportFile, MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 5) {
    std::fputs("usage: yav_hold <path> <milliseconds> [<report file> [read]]\n", stderr);
    return 2;
  }
  const wchar_t* reportFile = argc >= 4 ? argv[3] : nullptr;
  const DWORD share = argc == 5 && std::wcscmp(argv[4], L"read") == 0 ? FILE_SHARE_READ : 0;
  HANDLE h = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    report(reportFile, "failed " + std::to_string(GetLastError()));
    return 1;
  }
  report(reportFile, "held");
  Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  CloseHandle(h);
  return 0;
}
