// The launcher's main window as a player meets it: the time from
// CreateProcess until the window is on screen and has painted, the CPU it
// takes while idle and while a download runs (its own and the wineserver's,
// % of one core), and its private memory at idle; medians of several runs,
// each with a fresh launcher folder, printed beside the goals.
//
//   main_window_bench.exe <launcher.exe> <runs> <gate url> <seconds>
//
// The gate is a sample publisher serving the sample release (made and
// started by main_window_bench.sh, which also passes the wineserver's pid in
// QUORVEL_WINESERVER_PID). "Idle": no game installed, the launcher checked
// and waiting on its Install button. "Downloading": an unfinished install
// left in the game folder, which the launcher continues by itself; the
// publisher sends slowly so the download outlasts the window measured.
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

namespace {

struct Figures {
  double first_frame_ms = -1;
  double idle_cpu = -1;       // launcher, % of one core
  double idle_server = -1;    // wineserver
  double private_mib = -1;
  double download_cpu = -1;
  double download_server = -1;
};

double Median(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
               values.end());
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string ReadSmall(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string();
  char buffer[4096];
  const size_t n = std::fread(buffer, 1, sizeof(buffer), f);
  std::fclose(f);
  return std::string(buffer, n);
}

// Wine reports no CPU times or memory of another process: its Unix process
// is read instead, found by its command line, which Wine sets to the
// Windows one (the launcher copy's path is unique).
std::string UnixPidOf(const std::wstring& exe) {
  std::string wanted;
  for (wchar_t c : exe) wanted += static_cast<char>(c);
  WIN32_FIND_DATAA found;
  HANDLE find = ::FindFirstFileA("Z:\\proc\\*", &found);
  if (find == INVALID_HANDLE_VALUE) return std::string();
  std::string pid;
  do {
    const std::string name = found.cFileName;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string command = ReadSmall("Z:\\proc\\" + name + "\\cmdline");
    if (command.find(wanted) != std::string::npos) {
      pid = name;
      break;
    }
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
  return pid;
}

// Private memory (clean and dirty private pages) of a Unix process, MiB.
double PrivateMib(const std::string& pid) {
  const std::string rollup = ReadSmall("Z:\\proc\\" + pid + "\\smaps_rollup");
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

// The launcher's and the wineserver's CPU over `seconds`, % of one core.
// The bench sleeps meanwhile, so that its own waiting costs the server
// nothing.
void MeasureCpu(const std::string& pid, int seconds, double* launcher, double* server) {
  const int64_t cpu0 = ui_bench::UnixProcessCpuUs(pid);
  const int64_t server0 = ui_bench::WineserverCpuUs();
  const double t0 = ui_bench::NowMs();
  ::Sleep(seconds * 1000);
  const double elapsed_us = (ui_bench::NowMs() - t0) * 1000;
  const int64_t cpu1 = ui_bench::UnixProcessCpuUs(pid);
  const int64_t server1 = ui_bench::WineserverCpuUs();
  if (cpu0 >= 0 && cpu1 >= 0) *launcher = 100.0 * (cpu1 - cpu0) / elapsed_us;
  if (server0 >= 0 && server1 >= 0) *server = 100.0 * (server1 - server0) / elapsed_us;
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

// A launcher copy pointed at the gate; `unfinished`: with an interrupted
// install waiting in its game folder.
bool Prepare(testing_support::LauncherCopy& launcher, const std::string& gate, bool unfinished) {
  ::CreateDirectoryW(launcher.Path(L"save").c_str(), nullptr);
  if (!WriteText(launcher.Path(L"save\\setting.json"), "{\"GateURLs\": [\"" + gate + "/\"]}"))
    return false;
  if (!unfinished) return true;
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

// Milliseconds from the start until the main window is visible and its
// thread has come back to its queue after the show (the first frame is
// handed to the screen in the paint that the show starts); -1 on failure.
double StartAndWaitForFrame(testing_support::LauncherCopy& launcher) {
  // The launcher ended just before is still being torn down by Wine (about
  // 2 s without a window manager), and a new one waits for that: let it end.
  testing_support::PumpUntil([] { return !::FindWindowW(L"Launcher", nullptr); });
  ::Sleep(3000);
  const double t0 = ui_bench::NowMs();
  if (!launcher.Start({})) return -1;
  HWND window = nullptr;
  testing_support::PumpUntil([&] {
    window = WindowOf(launcher.pid(), L"Launcher");
    return (window && ::IsWindowVisible(window)) || !launcher.Running();
  });
  if (!window || !::IsWindowVisible(window)) return -1;
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, testing_support::kWaitBoundMs,
                             &result))
    return -1;
  return ui_bench::NowMs() - t0;
}

Figures RunIdle(const std::wstring& exe, const std::string& gate, int seconds) {
  Figures figures;
  testing_support::LauncherCopy launcher(exe);
  if (!Prepare(launcher, gate, false)) return figures;
  figures.first_frame_ms = StartAndWaitForFrame(launcher);
  if (figures.first_frame_ms < 0) return figures;
  // The launcher's own check and the game's find nothing to do in a few
  // seconds; then nothing animates.
  ::Sleep(5000);
  const std::string pid = UnixPidOf(launcher.exe());
  if (pid.empty() || !launcher.Running()) return figures;
  MeasureCpu(pid, seconds, &figures.idle_cpu, &figures.idle_server);
  figures.private_mib = PrivateMib(pid);
  return figures;
}

void RunDownload(const std::wstring& exe, const std::string& gate, int seconds, Figures* figures) {
  testing_support::LauncherCopy launcher(exe);
  if (!Prepare(launcher, gate, true)) return;
  if (StartAndWaitForFrame(launcher) < 0) return;
  ::Sleep(3000);  // the checks before the download
  const std::string pid = UnixPidOf(launcher.exe());
  if (pid.empty()) return;
  MeasureCpu(pid, seconds, &figures->download_cpu, &figures->download_server);
  // Still downloading at the end, or the figure is not a download's.
  if (launcher.Exists(L"Quorvel Game\\TOLM.exe") &&
      !launcher.Exists(L"Quorvel Game\\tmp_version_map.txt"))
    figures->download_cpu = figures->download_server = -1;
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: main_window_bench.exe <launcher.exe> <runs> <gate> <seconds>\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  const int runs = std::max(1, _wtoi(argv[2]));
  const std::string gate = Narrow(argv[3]);
  const int seconds = std::max(1, _wtoi(argv[4]));

  std::vector<Figures> all;
  for (int i = 0; i < runs; ++i) {
    Figures figures = RunIdle(exe, gate, seconds);
    RunDownload(exe, gate, seconds, &figures);
    std::printf("run %d: first frame %.0f ms, idle %.2f %% (+server %.2f %%), private %.1f MiB, "
                "downloading %.2f %% (+server %.2f %%)\n",
                i + 1, figures.first_frame_ms, figures.idle_cpu, figures.idle_server,
                figures.private_mib, figures.download_cpu, figures.download_server);
    std::fflush(stdout);
    all.push_back(figures);
  }
  auto median = [&all](double Figures::*field) {
    std::vector<double> values;
    for (const Figures& f : all) values.push_back(f.*field);
    return Median(values);
  };
  std::printf("\nmedians of %d runs (-1: not measured)            figure    goal\n", runs);
  std::printf("first frame on screen, ms                     %8.0f    <= 400\n",
              median(&Figures::first_frame_ms));
  std::printf("idle CPU, %% of a core: launcher              %8.2f\n", median(&Figures::idle_cpu));
  std::printf("idle CPU, %% of a core: wineserver            %8.2f\n",
              median(&Figures::idle_server));
  std::printf("idle CPU, %% of a core: both                  %8.2f    <= 0.5\n",
              median(&Figures::idle_cpu) + std::max(0.0, median(&Figures::idle_server)));
  std::printf("downloading CPU, %% of a core: launcher       %8.2f\n",
              median(&Figures::download_cpu));
  std::printf("downloading CPU, %% of a core: wineserver     %8.2f\n",
              median(&Figures::download_server));
  std::printf("private memory at idle, MiB                   %8.1f    <= 80\n",
              median(&Figures::private_mib));
  return 0;
}
