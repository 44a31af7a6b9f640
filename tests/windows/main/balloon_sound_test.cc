// A balloon's sound, asked for by another process (this test) with
// WM_COPYDATA to the test launcher's main window: only a sound file inside
// the launcher's own folder is played, and without holding the window;
// anything else is traced and left. Inside means where the file really is:
// a link inside the folder that leads out of it does not count. What is
// played is the file's bytes as read through the handle that was judged.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file/path_util.h"
#include "base/util/text_convert.h"
#include "main_window_driver.h"
#include "test_support/file_bytes.h"
#include "test_support/pump_until.h"
#include "test_support/release/release_files.h"
#include "test_support/temp_folder.h"

namespace {

using testing_support::PumpUntil;
using windows_testing::MainWindowDriver;
using windows_testing::WriteFile;

// A short silent sound: a RIFF header and 100 samples.
std::string SilentWave() {
  std::string wave = "RIFF";
  auto put32 = [&wave](uint32_t v) { wave.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&wave](uint16_t v) { wave.append(reinterpret_cast<const char*>(&v), 2); };
  put32(36 + 100);
  wave += "WAVEfmt ";
  put32(16);
  put16(1);         // PCM
  put16(1);         // mono
  put32(8000);      // samples per second
  put32(8000);      // bytes per second
  put16(1);         // block
  put16(8);         // bits
  wave += "data";
  put32(100);
  wave.append(100, '\x80');
  return wave;
}

// Makes `link` lead to `target` (a file or a folder) as the host's file
// system does it: under Wine a Unix symbolic link made by the host's ln,
// which Wine follows without showing a reparse point (its
// CreateSymbolicLinkW makes nothing, and a Unix program started from Wine
// has no process handle to wait on); elsewhere a Windows one. True once
// `link` reads as the target.
bool MakeLink(const std::wstring& link, const std::wstring& target, bool folder) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (unix_name == nullptr) {
    CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  } else {
    char* from = unix_name(target.c_str());
    char* to = unix_name(link.c_str());
    if (from && to) {
      std::wstring command = L"/bin/ln -s \"" + base::Utf8ToWide(from) + L"\" \"" +
                             base::Utf8ToWide(to) + L"\"";
      STARTUPINFOW startup = {sizeof(startup)};
      PROCESS_INFORMATION ln = {};
      if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &ln)) {
        if (ln.hThread) CloseHandle(ln.hThread);
        if (ln.hProcess) CloseHandle(ln.hProcess);
      }
    }
    HeapFree(GetProcessHeap(), 0, from);
    HeapFree(GetProcessHeap(), 0, to);
  }
  return PumpUntil([&] {
    if (!folder) {
      const std::string bytes = testing_support::ReadFileBytes(target);
      return bytes != "<missing>" && testing_support::ReadFileBytes(link) == bytes;
    }
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  });
}

bool SendBalloon(HWND window, const std::wstring& sound) {
  std::vector<unsigned char> record(2696, 0);
  std::memcpy(record.data(), L"Title", 10);
  std::memcpy(record.data() + 128, L"Text", 8);
  std::memcpy(record.data() + 640, sound.data(), std::min<size_t>(sound.size(), 1023) * 2);
  COPYDATASTRUCT copy = {0, static_cast<DWORD>(record.size()), record.data()};
  DWORD_PTR result = 1;
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL,
                             testing_support::kWaitBoundMs, &result) != 0;
}

TEST(BalloonSoundTest, OnlyTheLaunchersOwnSoundsArePlayed) {
  MainWindowDriver driver;
  ASSERT_TRUE(driver.Start()) << driver.last();
  testing_support::ChannelLauncher& launcher = driver.launcher();
  CreateDirectoryW(launcher.Path(L"sounds").c_str(), nullptr);
  WriteFile(launcher.Path(L"sounds\\ding.wav"), SilentWave());
  WriteFile(launcher.Path(L"sounds\\ding.txt"), SilentWave());
  CreateDirectoryW(launcher.Path(L"sounds\\folder.wav").c_str(), nullptr);
  testing_support::TempFolder outside;
  WriteFile(outside.Join(L"ding.wav"), SilentWave());
  // The launcher's folder's name as a prefix of another folder's.
  const std::wstring sibling = launcher.folder() + L"x";
  CreateDirectoryW(sibling.c_str(), nullptr);
  WriteFile(sibling + L"\\ding.wav", SilentWave());

  const std::wstring own = launcher.Path(L"sounds\\ding.wav");
  // Links inside the launcher's folder: to a sound outside, to a folder
  // outside, and to its own sound.
  ASSERT_TRUE(MakeLink(launcher.Path(L"out.wav"), outside.Join(L"ding.wav"), false));
  ASSERT_TRUE(MakeLink(launcher.Path(L"out"), outside.path(), true));
  ASSERT_TRUE(MakeLink(launcher.Path(L"own.wav"), own, false));
  struct Case {
    std::wstring sound;
    bool played;
  } cases[] = {
      {own, true},
      {launcher.Path(L"own.wav"), true},
      {launcher.Path(L"out.wav"), false},
      {launcher.Path(L"out\\ding.wav"), false},
      {outside.Join(L"ding.wav"), false},
      {sibling + L"\\ding.wav", false},
      {launcher.Path(L"sounds\\..\\..\\") + sibling.substr(sibling.rfind(L'\\') + 1) + L"\\ding.wav",
       false},
      {L"\\\\127.0.0.1\\share\\ding.wav", false},
      {L"\\\\?\\" + own, false},
      {L"sounds\\ding.wav", false},  // relative
      {launcher.Path(L"sounds\\ding.txt"), false},
      {launcher.Path(L"sounds\\folder.wav"), false},
      {launcher.Path(L"sounds\\missing.wav"), false},
      {own + L":stream", false},
      {std::wstring(1023, L'a'), false},
  };
  std::vector<std::string> played;
  Json::Value waves(Json::arrayValue);
  Json::Value wave(Json::objectValue);
  wave["size"] = static_cast<Json::Int64>(SilentWave().size());
  wave["md5"] = testing_support::Md5Of(SilentWave());
  for (const Case& c : cases) {
    const std::string shown = base::WideToUtf8(c.sound);
    SCOPED_TRACE(shown.substr(0, 120));
    ASSERT_TRUE(SendBalloon(driver.main(), c.sound));
    if (c.played) {
      played.push_back(shown);
      waves.append(wave);
    }
    // Answered: the window goes on (a played sound does not hold it).
    EXPECT_NE(nullptr, testing_support::FindNode(driver.channel().Tree(driver.main()), "btn_game"));
    const Json::Value reply = driver.channel().Call("sounds");
    std::vector<std::string> now;
    for (const Json::Value& path : reply["played"]) now.push_back(path.asString());
    EXPECT_EQ(played, now);
    EXPECT_EQ(waves, reply["waves"]) << "the bytes played are not the file's";
  }
  const std::wstring trace = launcher.Path(L"save\\dltrace.log");
  for (const Case& c : cases) {
    if (c.played) continue;
    const std::string shown = base::WideToUtf8(c.sound);
    const std::string line = "balloon: sound not played: \"" +
                             (shown.size() > 512 ? shown.substr(0, 512) + "..." : shown) + "\"";
    EXPECT_TRUE(PumpUntil([&] {
      return testing_support::ReadFileBytes(trace).find(line) != std::string::npos;
    })) << line;
  }
  EXPECT_EQ(std::string::npos,
            testing_support::ReadFileBytes(trace).find("not played: \"" + base::WideToUtf8(own) + "\""));
  DeleteFileW((sibling + L"\\ding.wav").c_str());
  RemoveDirectoryW(sibling.c_str());
}

}  // namespace
