// The launcher's main window as a player meets it, each figure beside its
// peer measured in the same round, medians of several rounds:
//  - the first visible frame: from CreateProcess until the window's area on
//    screen shows something (the first paint starts a fade from alpha 0, so
//    a window that is merely visible shows nothing yet), beside a minimal
//    layered window that fades in the same way (hello_window.exe layered);
//  - CPU at rest over `seconds`, the main window shown (the pointer over it,
//    then away from it), then hidden in the tray, then in the tray while the
//    game runs, the launcher's process and Wine's server (% of one core),
//    beside the floor: a bare program that
//    only repeats the engine tick's 2 ms wait the same way
//    (base_thread_bench.exe floor); with the game over `seconds` / 2, its own
//    CPU printed beside; the pointer over the window also beside the floor
//    with a minimal layered window under the pointer that tracks its hover
//    and leave as the launcher's windows do (hello_window.exe ... track):
//    Wine checks a tracked pointer on a timer while it rests;
//  - private memory at rest;
//  - the close: from the exit request (what the close button and the tray
//    menu's Exit send) until the last process of the launcher copy is gone,
//    beside the same close of a minimal window, with and without an icon in
//    the notification area;
//  - CPU while a slow download runs (over `seconds` / 3).
// An earlier build's launcher.exe, when given, takes its turn in every round,
// against a publisher of its own that serves it as the current launcher.
//
//   main_window_bench.exe <launcher.exe> <runs> <gate url> <seconds>
//                         <floor exe> <hello_window.exe> <cef folder>
//                         <installed game folder>
//                         [earlier launcher.exe, its gate url]
//
// Each gate is a sample publisher serving the sample release slowly (made
// and started by main_window_bench.sh, which also passes the wineserver's
// pid in QUORVEL_WINESERVER_PID). Each launcher copy has the browser
// runtime's folder beside it, as a player's install has. "At rest": the
// game of the release installed, the launcher checked and idle. "In the tray
// while the game runs": the game started as the main button starts it.
// "Downloading": an unfinished install left in the game folder, which the
// launcher continues by itself.
//
// Wine reports no CPU times of another process: the Unix process is read
// from /proc. It is found as the one whose command line starts with the
// launcher copy's path, which runs in this bench's own Wine prefix (the same
// WINEPREFIX in its environment: a copy's temporary path can be the same in
// another prefix, whose Windows process ids repeat) and is not a zombie;
// of several, the one with the most threads (the launcher's main process,
// with its engine thread and the browser's, not a helper on its way out).
// Its pid and thread count are printed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ui/bench_timing.h"
#include "test_support/launcher_copy.h"
#include "test_support/pump_until.h"
#include "test_support/skin_trial.h"

namespace {

constexpr UINT kMsgShowMainWindow = 2026;
constexpr UINT kMsgHideToTray = 2027;
constexpr UINT kMsgExitLauncher = 2028;

struct Figures {
  double first_frame_ms = -1;
  double rest_cpu = -1;  // launcher, % of one core, window shown
  double rest_server = -1;
  double away_cpu = -1;  // the same, the pointer off the window
  double away_server = -1;
  double tray_cpu = -1;
  double tray_server = -1;
  double game_cpu = -1;  // launcher in the tray while the game runs
  double game_server = -1;
  double game_own_cpu = -1;  // the game's process itself
  double private_mib = -1;
  double close_ms = -1;
  double download_cpu = -1;
  double download_server = -1;
};

struct PeerFigures {
  double floor_cpu = -1;
  double floor_server = -1;
  double tracked_cpu = -1;  // the floor and a tracked window under the pointer
  double tracked_server = -1;
  double hello_frame_ms = -1;
  double hello_close_ms = -1;
  double hello_tray_close_ms = -1;
};

double Median(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
               values.end());
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string ReadFile(const std::string& path, size_t limit = 1 << 16) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string();
  std::string text(limit, '\0');
  const size_t n = std::fread(&text[0], 1, limit, f);
  std::fclose(f);
  text.resize(n);
  return text;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of `name` in a /proc environ (NUL-separated).
std::string EnvironValue(const std::string& variables, const std::string& name) {
  const std::string key = name + "=";
  size_t at = 0;
  while (at < variables.size()) {
    const size_t end = variables.find('\0', at);
    const std::string entry = variables.substr(at, end == std::string::npos ? end : end - at);
    if (entry.compare(0, key.size(), key) == 0) return entry.substr(key.size());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return std::string();
}

const std::string& OwnPrefix() {
  static const std::string prefix =
      EnvironValue(ReadFile("Z:\\proc\\self\\environ"), "WINEPREFIX");
  return prefix;
}

struct UnixProcess {
  std::string pid;
  int threads = 0;
};

int CountThreads(const std::string& pid) {
  WIN32_FIND_DATAA found;
  HANDLE find = ::FindFirstFileA(("Z:\\proc\\" + pid + "\\task\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    if (found.cFileName[0] != '.') ++count;
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
  return count;
}

bool IsZombie(const std::string& pid) {
  const std::string stat = ReadFile("Z:\\proc\\" + pid + "\\stat", 1024);
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

// Every live Unix process of this prefix whose program is `exe`.
std::vector<UnixProcess> UnixProcessesOf(const std::wstring& exe) {
  const std::string wanted = Lower(Narrow(exe));
  std::vector<UnixProcess> found_processes;
  WIN32_FIND_DATAA found;
  HANDLE find = ::FindFirstFileA("Z:\\proc\\*", &found);
  if (find == INVALID_HANDLE_VALUE) return found_processes;
  do {
    const std::string name = found.cFileName;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string program = ReadFile("Z:\\proc\\" + name + "\\cmdline", 4096);
    program = program.substr(0, program.find('\0'));
    if (!program.empty() && program.front() == '"') program = program.substr(1);
    if (program.size() > 0 && program.back() == '"') program.pop_back();
    if (Lower(program) != wanted) continue;
    if (EnvironValue(ReadFile("Z:\\proc\\" + name + "\\environ"), "WINEPREFIX") != OwnPrefix())
      continue;
    if (IsZombie(name)) continue;
    found_processes.push_back({name, CountThreads(name)});
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
  return found_processes;
}

UnixProcess MainProcessOf(const std::wstring& exe) {
  UnixProcess best;
  for (const UnixProcess& process : UnixProcessesOf(exe)) {
    if (process.threads > best.threads) best = process;
  }
  return best;
}

// Private memory (clean and dirty private pages) of a Unix process, MiB.
double PrivateMib(const std::string& pid) {
  const std::string rollup = ReadFile("Z:\\proc\\" + pid + "\\smaps_rollup", 4096);
  double kib = 0;
  bool any = false;
  for (const char* key : {"Private_Clean:", "Private_Dirty:"}) {
    const size_t at = rollup.find(key);
    if (at == std::string::npos) continue;
    kib += std::atof(rollup.c_str() + at + std::strlen(key));
    any = true;
  }
  return any ? kib / 1024 : -1;
}

// A process's and the wineserver's CPU over `seconds`, % of one core. The
// bench sleeps meanwhile, so that its own waiting costs the server nothing.
// Of several processes, their sum.
void MeasureCpu(const std::vector<std::string>& pids, int seconds, double* process,
                double* server) {
  auto cpu_of_all = [&pids] {
    int64_t sum = 0;
    for (const std::string& pid : pids) {
      const int64_t us = ui_bench::UnixProcessCpuUs(pid);
      if (us < 0) return int64_t{-1};
      sum += us;
    }
    return sum;
  };
  const int64_t cpu0 = cpu_of_all();
  const int64_t server0 = ui_bench::WineserverCpuUs();
  const double t0 = ui_bench::NowMs();
  ::Sleep(seconds * 1000);
  const double elapsed_us = (ui_bench::NowMs() - t0) * 1000;
  const int64_t cpu1 = cpu_of_all();
  const int64_t server1 = ui_bench::WineserverCpuUs();
  if (cpu0 >= 0 && cpu1 >= 0) *process = 100.0 * (cpu1 - cpu0) / elapsed_us;
  if (server0 >= 0 && server1 >= 0) *server = 100.0 * (server1 - server0) / elapsed_us;
}

void MeasureCpu(const std::string& pid, int seconds, double* process, double* server) {
  MeasureCpu(std::vector<std::string>{pid}, seconds, process, server);
}

bool WriteText(const std::wstring& path, const std::string& text) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                              nullptr) && written == text.size();
  ::CloseHandle(file);
  return ok;
}

struct Places {
  std::wstring cef;   // the browser runtime's folder
  std::wstring game;  // an installed game of the served release
};

enum class GameFolder { kInstalled, kUnfinished };

// A launcher copy pointed at the gate, the browser runtime beside it, with
// the game installed or an interrupted install waiting in its game folder.
bool Prepare(testing_support::LauncherCopy& launcher, const std::string& gate,
             const Places& places, GameFolder game) {
  ::CreateDirectoryW(launcher.Path(L"save").c_str(), nullptr);
  if (!WriteText(launcher.Path(L"save\\setting.json"), "{\"GateURLs\": [\"" + gate + "/\"]}"))
    return false;
  if (!testing_support::CopyTree(places.cef, launcher.Path(L"cef"))) return false;
  // QUORVEL_BENCH_STILL: the drawn page holds still, as a page with nothing
  // moving does; by default it repaints four times a second.
  const char* still = std::getenv("QUORVEL_BENCH_STILL");
  if (still && *still && std::string(still) != "0" &&
      !WriteText(launcher.Path(L"cef\\standin_options.txt"), "still"))
    return false;
  if (game == GameFolder::kInstalled)
    return testing_support::CopyTree(places.game, launcher.Path(L"Quorvel Game"));
  ::CreateDirectoryW(launcher.Path(L"Quorvel Game").c_str(), nullptr);
  return WriteText(launcher.Path(L"Quorvel Game\\tmp_version_map.txt"), "{}");
}

// The top-level window of class `window_class` of the process, or null.
HWND WindowOf(DWORD process_id, const wchar_t* window_class) {
  HWND window = nullptr;
  while ((window = ::FindWindowExW(nullptr, window, window_class, nullptr)) != nullptr) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == process_id) return window;
  }
  return nullptr;
}

// Whether the window's area on screen shows something: at alpha 0 it reads
// as all black or all white; once the fade lets anything through, other
// colours appear (at least 1 % of the pixels looked at).
bool ShowsSomething(HWND window) {
  RECT rect;
  if (!::GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool shows = false;
  if (bitmap) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    long looked = 0, coloured = 0;
    for (long i = 0; i < static_cast<long>(width) * height; i += 97) {
      const DWORD colour = pixels[i] & 0xFFFFFF;
      ++looked;
      if (colour != 0 && colour != 0xFFFFFF) ++coloured;
    }
    shows = coloured * 100 >= looked;
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
  }
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return shows;
}

// Milliseconds from `t0` until the process's window of `window_class` shows
// something on screen; -1 when it does not within the bound.
double WaitForVisibleFrame(DWORD process_id, HANDLE process, const wchar_t* window_class,
                           double t0, HWND* window_out) {
  HWND window = nullptr;
  double at = -1;
  testing_support::PumpUntil([&] {
    if (::WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return true;
    if (!window) window = WindowOf(process_id, window_class);
    if (window && ::IsWindowVisible(window) && ShowsSomething(window)) {
      at = ui_bench::NowMs() - t0;
      return true;
    }
    return false;
  });
  if (window_out) *window_out = window;
  return at;
}

// The launcher ended just before may still be being torn down by Wine: let
// every earlier window go first.
void WaitForQuietScreen() {
  testing_support::PumpUntil([] {
    return !::FindWindowW(L"Launcher", nullptr) && !::FindWindowW(L"hello_layered", nullptr) &&
           !::FindWindowW(L"UnityWndClass", nullptr);
  });
  ::Sleep(1000);
}

// From the exit request to the last process of the copy gone, ms: the
// launcher's, and the self-replacement's when it started one.
double CloseAndWait(testing_support::LauncherCopy& launcher, HWND window) {
  const double t0 = ui_bench::NowMs();
  if (!::PostMessageW(window, kMsgExitLauncher, 0, 0)) return -1;
  const bool gone = testing_support::PumpUntil([&] {
    return !launcher.Running() && UnixProcessesOf(launcher.exe()).empty() &&
           UnixProcessesOf(launcher.Path(L"launcher_temp.exe")).empty() &&
           UnixProcessesOf(L".\\launcher_temp.exe").empty();
  });
  return gone ? ui_bench::NowMs() - t0 : -1;
}

// The game's window, once the launcher has started the game from the copy.
HWND GameWindow(testing_support::LauncherCopy& launcher) {
  HWND window = nullptr;
  while ((window = ::FindWindowExW(nullptr, window, L"UnityWndClass", nullptr)) != nullptr) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
    if (!process) continue;
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const bool ours = ::QueryFullProcessImageNameW(process, 0, path, &size) &&
                      Lower(Narrow(path)) == Lower(Narrow(launcher.Path(L"Quorvel Game\\TOLM.exe")));
    ::CloseHandle(process);
    if (ours) return window;
  }
  return nullptr;
}

// The game started as the main button starts it (show, check the game,
// enter it), measured once the launcher has hidden itself in the tray; the
// game is closed again afterwards.
void MeasureTrayWithGame(testing_support::LauncherCopy& launcher, HWND window,
                         const UnixProcess& process, int seconds, Figures* figures) {
  ::PostMessageW(window, kMsgShowMainWindow, 1, 1);
  HWND game = nullptr;
  const bool started = testing_support::PumpUntil([&] {
    game = GameWindow(launcher);
    return (game && !::IsWindowVisible(window)) || !launcher.Running();
  });
  if (!started || !game) {
    std::printf("  the game did not start\n");
    return;
  }
  ::Sleep(2000);
  const UnixProcess game_process = MainProcessOf(launcher.Path(L"Quorvel Game\\TOLM.exe"));
  const int64_t game0 =
      game_process.pid.empty() ? -1 : ui_bench::UnixProcessCpuUs(game_process.pid);
  const double t0 = ui_bench::NowMs();
  MeasureCpu(process.pid, seconds, &figures->game_cpu, &figures->game_server);
  const int64_t game1 =
      game_process.pid.empty() ? -1 : ui_bench::UnixProcessCpuUs(game_process.pid);
  if (game0 >= 0 && game1 >= 0)
    figures->game_own_cpu = 100.0 * (game1 - game0) / ((ui_bench::NowMs() - t0) * 1000);
}

void CloseGame(testing_support::LauncherCopy& launcher) {
  if (HWND game = GameWindow(launcher)) ::PostMessageW(game, WM_CLOSE, 0, 0);
  testing_support::PumpUntil([&] {
    return !GameWindow(launcher) &&
           UnixProcessesOf(launcher.Path(L"Quorvel Game\\TOLM.exe")).empty();
  });
}

Figures RunAtRest(const std::wstring& exe, const std::string& gate, const Places& places,
                  int seconds, int round) {
  Figures figures;
  testing_support::LauncherCopy launcher(exe);
  if (!Prepare(launcher, gate, places, GameFolder::kInstalled)) return figures;
  WaitForQuietScreen();
  // Where the display put it at the start: over the window, which is centred.
  ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2);
  const double t0 = ui_bench::NowMs();
  if (!launcher.Start({})) return figures;
  HWND window = nullptr;
  figures.first_frame_ms =
      WaitForVisibleFrame(launcher.pid(), launcher.process(), L"Launcher", t0, &window);
  if (!window) return figures;
  // The launcher's own check and the game's find nothing to do in a few
  // seconds; then nothing moves.
  ::Sleep(5000);
  const UnixProcess process = MainProcessOf(launcher.exe());
  if (process.pid.empty() || !launcher.Running()) return figures;
  std::printf("  round %d: launcher's process: Unix pid %s, %d threads\n", round,
              process.pid.c_str(), process.threads);
  MeasureCpu(process.pid, seconds, &figures.rest_cpu, &figures.rest_server);
  // The display's pointer starts in the middle of the screen, over the
  // window; while it rests there Wine checks it five times a second for the
  // window's mouse leave tracking. The same rest with the pointer elsewhere:
  RECT shown = {};
  ::GetWindowRect(window, &shown);
  ::SetCursorPos(shown.left > 0 ? 0 : shown.right + 1, shown.top > 0 ? 0 : shown.bottom + 1);
  ::Sleep(1000);
  MeasureCpu(process.pid, seconds, &figures.away_cpu, &figures.away_server);
  figures.private_mib = PrivateMib(process.pid);
  ::PostMessageW(window, kMsgHideToTray, 0, 0);
  testing_support::PumpUntil([&] { return !::IsWindowVisible(window); });
  ::Sleep(2000);
  MeasureCpu(process.pid, seconds, &figures.tray_cpu, &figures.tray_server);
  MeasureTrayWithGame(launcher, window, process, std::max(1, seconds / 2), &figures);
  figures.close_ms = CloseAndWait(launcher, window);
  CloseGame(launcher);
  return figures;
}

void RunDownload(const std::wstring& exe, const std::string& gate, const Places& places,
                 int seconds, Figures* figures) {
  testing_support::LauncherCopy launcher(exe);
  if (!Prepare(launcher, gate, places, GameFolder::kUnfinished)) return;
  WaitForQuietScreen();
  if (!launcher.Start({})) return;
  HWND window = nullptr;
  testing_support::PumpUntil([&] {
    window = WindowOf(launcher.pid(), L"Launcher");
    return (window && ::IsWindowVisible(window)) || !launcher.Running();
  });
  ::Sleep(3000);  // the checks before the download
  const UnixProcess process = MainProcessOf(launcher.exe());
  if (process.pid.empty()) return;
  MeasureCpu(process.pid, seconds, &figures->download_cpu, &figures->download_server);
  // Still downloading at the end, or the figure is not a download's.
  if (launcher.Exists(L"Quorvel Game\\TOLM.exe") &&
      !launcher.Exists(L"Quorvel Game\\tmp_version_map.txt"))
    figures->download_cpu = figures->download_server = -1;
  if (window) CloseAndWait(launcher, window);
}

// Starts a copy of `exe` with `arguments` (its own folder, like the
// launcher's copies); the caller ends it.
struct PeerRun {
  explicit PeerRun(const std::wstring& exe) : copy(exe) {}
  testing_support::LauncherCopy copy;
};

// Asks the peer's window, when it has one, to close, and waits until its
// process is gone; whether it went.
bool ClosePeer(PeerRun& peer, HWND window) {
  if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
  return testing_support::PumpUntil(
      [&] { return !peer.copy.Running() && UnixProcessesOf(peer.copy.exe()).empty(); });
}

// The floor alone, then beside a minimal layered window of the launcher's
// size under the pointer, tracking it as the launcher's windows do.
void RunFloor(const std::wstring& exe, const std::wstring& hello_exe, int width, int height,
              int seconds, PeerFigures* figures) {
  PeerRun floor(exe);
  if (!floor.copy.Start({L"floor"})) return;
  ::Sleep(2000);
  const UnixProcess process = MainProcessOf(floor.copy.exe());
  if (!process.pid.empty()) {
    MeasureCpu(process.pid, seconds, &figures->floor_cpu, &figures->floor_server);
    PeerRun hello(hello_exe);
    WaitForQuietScreen();
    // Where the launcher's rest starts it: the window, centred, appears under it.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2);
    if (hello.copy.Start(
            {L"layered", std::to_wstring(width), std::to_wstring(height), L"track"})) {
      HWND window = nullptr;
      WaitForVisibleFrame(hello.copy.pid(), hello.copy.process(), L"hello_layered",
                          ui_bench::NowMs(), &window);
      ::Sleep(2000);
      const UnixProcess tracked = MainProcessOf(hello.copy.exe());
      if (window && !tracked.pid.empty())
        MeasureCpu({process.pid, tracked.pid}, seconds, &figures->tracked_cpu,
                   &figures->tracked_server);
      ClosePeer(hello, window);
    }
  }
  ::TerminateProcess(floor.copy.process(), 0);
}

// The minimal layered window: its first visible frame, and its close timed
// as the launcher's (`tray`: with an icon in the notification area, which
// the close removes; then only the close is kept).
void RunHello(const std::wstring& exe, int width, int height, bool tray, PeerFigures* figures) {
  PeerRun hello(exe);
  WaitForQuietScreen();
  const double t0 = ui_bench::NowMs();
  std::vector<std::wstring> arguments = {L"layered", std::to_wstring(width),
                                         std::to_wstring(height)};
  if (tray) arguments.push_back(L"tray");
  if (!hello.copy.Start(arguments)) {
    std::printf("could not start %ls (%lu)\n", exe.c_str(), ::GetLastError());
    return;
  }
  HWND window = nullptr;
  const double frame =
      WaitForVisibleFrame(hello.copy.pid(), hello.copy.process(), L"hello_layered", t0, &window);
  if (!tray) figures->hello_frame_ms = frame;
  if (!window) return;
  ::Sleep(1000);
  const double close0 = ui_bench::NowMs();
  const bool gone = ClosePeer(hello, window);
  (tray ? figures->hello_tray_close_ms : figures->hello_close_ms) =
      gone ? ui_bench::NowMs() - close0 : -1;
}

void PrintRound(const char* name, int round, const Figures& f) {
  std::printf("%s round %d: first visible frame %.0f ms, at rest %.2f %% (+server %.2f %%), "
              "pointer away %.2f %% (+server %.2f %%), tray %.2f %% (+server %.2f %%), "
              "tray with the game %.2f %% (+server %.2f %%, game %.2f %%), private %.1f MiB, "
              "close %.0f ms, downloading %.2f %% (+server %.2f %%)\n",
              name, round, f.first_frame_ms, f.rest_cpu, f.rest_server, f.away_cpu,
              f.away_server, f.tray_cpu, f.tray_server, f.game_cpu, f.game_server, f.game_own_cpu,
              f.private_mib, f.close_ms, f.download_cpu, f.download_server);
  std::fflush(stdout);
}

double Sum(double a, double b) { return a < 0 ? -1 : a + std::max(0.0, b); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 9 || argc == 10) {
    std::fprintf(stderr,
                 "usage: main_window_bench.exe <launcher.exe> <runs> <gate> <seconds> "
                 "<floor exe> <hello_window.exe> <cef folder> <installed game folder> "
                 "[earlier launcher.exe, its gate[, its cef folder]]\n");
    return 2;
  }
  std::vector<std::wstring> builds = {argv[1]};
  std::vector<std::string> gates = {Narrow(argv[3])};
  std::vector<Places> places = {{argv[7], argv[8]}};
  if (argc > 10) {
    builds.push_back(argv[9]);
    gates.push_back(Narrow(argv[10]));
    // Each build with the browser runtime stand-in of its own build.
    places.push_back({argc > 11 ? argv[11] : argv[7], argv[8]});
  }
  const char* names[] = {"this build", "earlier"};
  const int runs = std::max(1, _wtoi(argv[2]));
  const int seconds = std::max(1, _wtoi(argv[4]));
  const std::wstring floor_exe = argv[5];
  const std::wstring hello_exe = argv[6];
  std::printf("Wine prefix %s\n", OwnPrefix().c_str());

  std::vector<std::vector<Figures>> all(builds.size());
  std::vector<PeerFigures> peers;
  RECT main_rect = {0, 0, 1368, 778};
  // Wine starts the prefix's desktop process with the first window shown in
  // it, which takes about half a second: an untimed minimal window takes
  // that cost, so that the first build of round 1 does not pay it alone.
  PeerFigures warm_up;
  RunHello(hello_exe, main_rect.right, main_rect.bottom, false, &warm_up);
  for (int round = 0; round < runs; ++round) {
    for (size_t k = 0; k < builds.size(); ++k) {
      const size_t b = (k + round) % builds.size();  // who goes first changes
      Figures figures = RunAtRest(builds[b], gates[b], places[b], seconds, round + 1);
      RunDownload(builds[b], gates[b], places[b], std::max(1, seconds / 3), &figures);
      PrintRound(names[b], round + 1, figures);
      all[b].push_back(figures);
    }
    PeerFigures peer;
    RunFloor(floor_exe, hello_exe, main_rect.right, main_rect.bottom, seconds, &peer);
    RunHello(hello_exe, main_rect.right, main_rect.bottom, false, &peer);
    RunHello(hello_exe, main_rect.right, main_rect.bottom, true, &peer);
    std::printf("peers round %d: floor %.2f %% (+server %.2f %%), with a tracked window under the "
                "pointer %.2f %% (+server %.2f %%), minimal layered window's first visible frame "
                "%.0f ms, its close %.0f ms, with a tray icon %.0f ms\n",
                round + 1, peer.floor_cpu, peer.floor_server, peer.tracked_cpu,
                peer.tracked_server, peer.hello_frame_ms, peer.hello_close_ms,
                peer.hello_tray_close_ms);
    std::fflush(stdout);
    peers.push_back(peer);
  }

  auto median = [](const std::vector<Figures>& runs_of, double Figures::*a,
                   double Figures::*b = nullptr) {
    std::vector<double> values;
    for (const Figures& f : runs_of) values.push_back(b ? Sum(f.*a, f.*b) : f.*a);
    return Median(values);
  };
  auto peer_median = [&peers](double PeerFigures::*a, double PeerFigures::*b = nullptr) {
    std::vector<double> values;
    for (const PeerFigures& p : peers) values.push_back(b ? Sum(p.*a, p.*b) : p.*a);
    return Median(values);
  };
  const double floor_all = peer_median(&PeerFigures::floor_cpu, &PeerFigures::floor_server);
  const double tracked_all =
      peer_median(&PeerFigures::tracked_cpu, &PeerFigures::tracked_server);
  const double hello = peer_median(&PeerFigures::hello_frame_ms);
  const double hello_close = peer_median(&PeerFigures::hello_close_ms);
  const double hello_tray_close = peer_median(&PeerFigures::hello_tray_close_ms);
  std::printf("\nmedians of %d rounds (-1: not measured); CPU in %% of one core over %d s\n", runs,
              seconds);
  std::printf("%-48s", "");
  for (size_t b = 0; b < builds.size(); ++b) std::printf("%12s", names[b]);
  std::printf("   peer / goal\n");
  auto row = [&](const char* label, double Figures::*a, double Figures::*b, const char* goal) {
    std::printf("%-48s", label);
    for (size_t k = 0; k < builds.size(); ++k) std::printf("%12.2f", median(all[k], a, b));
    std::printf("   %s\n", goal);
  };
  char floor_text[64], tracked_text[96], hello_text[64];
  std::snprintf(floor_text, sizeof(floor_text), "floor %.2f (goal <= 1.2x)", floor_all);
  std::snprintf(tracked_text, sizeof(tracked_text),
                "floor %.2f; with a tracked window under the pointer %.2f", floor_all,
                tracked_all);
  std::snprintf(hello_text, sizeof(hello_text), "minimal layered %.0f (goal <= 1.2x)", hello);
  row("first visible frame, ms", &Figures::first_frame_ms, nullptr, hello_text);
  row("at rest, window shown: launcher", &Figures::rest_cpu, nullptr, "");
  row("at rest, window shown: launcher + server", &Figures::rest_cpu, &Figures::rest_server,
      tracked_text);
  row("at rest, window shown, pointer away: launcher", &Figures::away_cpu, nullptr, "");
  row("at rest, window shown, pointer away: + server", &Figures::away_cpu, &Figures::away_server,
      floor_text);
  row("at rest, in the tray: launcher", &Figures::tray_cpu, nullptr, "");
  row("at rest, in the tray: launcher + server", &Figures::tray_cpu, &Figures::tray_server,
      floor_text);
  row("in the tray, the game running: launcher", &Figures::game_cpu, nullptr, "");
  row("in the tray, the game running: + server", &Figures::game_cpu, &Figures::game_server,
      "server's share includes the game's");
  row("the game itself (not counted above)", &Figures::game_own_cpu, nullptr, "");
  row("private memory at rest, MiB", &Figures::private_mib, nullptr, "goal <= 80");
  char close_text[96];
  std::snprintf(close_text, sizeof(close_text),
                "goal <= 1000; minimal window %.0f, with a tray icon %.0f", hello_close,
                hello_tray_close);
  row("close: exit request to last process gone, ms", &Figures::close_ms, nullptr, close_text);
  row("downloading slowly: launcher", &Figures::download_cpu, nullptr, "");
  row("downloading slowly: launcher + server", &Figures::download_cpu, &Figures::download_server,
      "");
  std::printf("floor (2 ms repeating wait): process %.2f, + server %.2f; with a tracked window "
              "under the pointer: processes %.2f, + server %.2f\n",
              peer_median(&PeerFigures::floor_cpu), floor_all,
              peer_median(&PeerFigures::tracked_cpu), tracked_all);
  for (size_t b = 0; b < builds.size(); ++b) {
    const double frame = median(all[b], &Figures::first_frame_ms, nullptr);
    const double rest = median(all[b], &Figures::rest_cpu, &Figures::rest_server);
    const double away = median(all[b], &Figures::away_cpu, &Figures::away_server);
    const double tray = median(all[b], &Figures::tray_cpu, &Figures::tray_server);
    std::printf("%s: first visible frame %.2fx the minimal layered window; at rest %.2fx "
                "(pointer away %.2fx) and in the tray %.2fx the floor; the pointer over the "
                "window %.2fx the floor with a tracked window under the pointer\n",
                names[b], hello > 0 ? frame / hello : -1, floor_all > 0 ? rest / floor_all : -1,
                floor_all > 0 ? away / floor_all : -1, floor_all > 0 ? tray / floor_all : -1,
                tracked_all > 0 ? rest / tracked_all : -1);
  }
  return 0;
}
