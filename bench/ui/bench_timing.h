// The clock, the percentile and the CPU counters the UI benchmarks share.
#ifndef BENCH_UI_BENCH_TIMING_H_
#define BENCH_UI_BENCH_TIMING_H_

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ui_bench {

// Milliseconds on the performance counter.
inline double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart * 1000.0 / frequency;
}

// The value at fraction p (0..1) of the sorted samples.
inline double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The medians of several runs, printed as their median, min and max, with
// the ratio to a peer's median when one is given.
struct Figures {
  std::vector<double> medians;
  void Add(std::vector<double> samples) { medians.push_back(Percentile(samples, 0.5)); }
  void Print(const char* name, double peer) const {
    const double median = Percentile(medians, 0.5);
    std::printf("%-34s median %8.3f ms  min %8.3f  max %8.3f", name, median,
                Percentile(medians, 0), Percentile(medians, 1));
    if (peer > 0) std::printf("  x%.2f", median / peer);
    std::printf("\n");
  }
};

// This process's user + kernel time in microseconds.
inline int64_t ProcessCpuUs() {
  FILETIME creation, exit, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user);
  auto us = [](const FILETIME& f) {
    return ((static_cast<int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10;
  };
  return us(kernel) + us(user);
}

// A Unix process's user + system time from /proc (through Wine's Z: drive).
inline int64_t UnixProcessCpuUs(const std::string& pid) {
  if (pid.empty()) return -1;
  std::string path = "Z:\\proc\\" + pid + "\\stat";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  char buffer[1024] = {};
  size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  const char* p = std::strrchr(buffer, ')');
  if (!p) return -1;
  // Fields after the name: state(3) ... utime(14) stime(15).
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                  &stime) != 2)
    return -1;
  return static_cast<int64_t>((utime + stime) * 1000000 / 100);  // USER_HZ 100
}

// The wineserver's, its Unix pid in QUORVEL_WINESERVER_PID.
inline int64_t WineserverCpuUs() {
  const char* pid = std::getenv("QUORVEL_WINESERVER_PID");
  return UnixProcessCpuUs(pid ? pid : "");
}

}  // namespace ui_bench

#endif  // BENCH_UI_BENCH_TIMING_H_
