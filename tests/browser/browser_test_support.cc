#include "browser/browser_test_support.h"

#include <windows.h>

#include "test_support/file_bytes.h"

namespace browser_test {

std::vector<std::string> ReadLog(const std::wstring& path) {
  std::vector<std::string> lines;
  // All share modes are requested so that the log can be read while the runtime still writes it.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lines;
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  // Reads 64 KiB chunks until ReadFile fails or returns zero bytes at the end of the file.
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  CloseHandle(file);
  return testing_support::SplitLines(text);
}

testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) {
      std::string all;
      for (const std::string& line : lines) all += "\n  " + line;
      return testing::AssertionFailure() << "missing, or out of order: \"" << want
                                         << "\"; the log:" << all;
    }
    // Stepping past the match means one line cannot satisfy two equal expected entries.
    ++at;
  }
  return testing::AssertionSuccess();
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& entry : lines) {
    if (entry == line) return true;
  }
  return false;
}

int CountStarting(const std::vector<std::string>& lines, const std::string& start) {
  int count = 0;
  // A line shorter than `start` never compares equal, so it is not counted.
  for (const std::string& line : lines) count += line.compare(0, start.size(), start) == 0;
  return count;
}

bool WaitForLine(const std::wstring& path, const std::string& line) {
  // Each poll reads the whole log again.
  return PumpUntil([&] { return Contains(ReadLog(path), line); });
}

int ProbePopups() {
  int count = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        // Class names are read into 32 characters and compared case-insensitively. Only windows
        // with WS_POPUP are counted.
        if (lstrcmpiW(name, L"Static") == 0 && (GetWindowLongW(window, GWL_STYLE) & WS_POPUP)) {
          ++*reinterpret_cast<int*>(found);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace browser_test
