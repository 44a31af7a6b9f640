// Figures for the task runtime, each beside a plain mutex-and-condition-
// variable queue measured in the same run:
//  - cross-thread post-and-run throughput, thread 0 -> 1 and 1 -> 0;
//  - lateness of a 2 ms repeating task (median and 99th percentile);
//  - round trips between the two loops while both wait (the wake-up cost);
//  - CPU used by an otherwise idle process whose worker repeats a 2 ms task.
// Usage: base_thread_bench [cpu seconds, default 10] [wineserver pid]
//        base_thread_bench post [tasks, default 200000] [wineserver pid]
//        base_thread_bench floor
// "floor" only runs the launcher's two loops at rest, thread 1 repeating an
// empty 2 ms task the way the engine's tick repeats, until it is ended: the
// floor beside which main_window_bench measures the launcher at rest.
// "post" prints only the worker-to-UI-loop figures, one line each, for
// post_bench.py to pair run by run: the throughput of thread 1 -> 0 beside
// the floor's in the same process, the wineserver's CPU per task, and the
// wake messages the UI loop took for a stream of tasks and per burst.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/message_loop/message_loop.h"
#include "base/message_loop/win_ui_message_pump.h"
#include "base/thread/framework_thread.h"
#include "base/thread/thread_registry.h"

namespace {

using base::FrameworkThread;
using base::MessageLoop;
using base::ThreadRegistry;
using base::TimeDelta;

constexpr int kThroughputTasks = 200000;
constexpr int kRepeatRuns = 1000;
constexpr int kRoundTrips = 1000;
constexpr int64_t kPeriodUs = 2000;

int64_t NowUs() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<int64_t>(static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(frequency));
}

int64_t ProcessCpuUs() {
  FILETIME creation, exit, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  auto us = [](const FILETIME& t) {
    return ((static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10;
  };
  return us(kernel) + us(user);
}

// CPU time of another process in microseconds (Wine's server, whose work for
// this process does not show in its own times), read from Linux's /proc
// through Wine's Z: drive; -1 when it cannot be read.
int64_t OtherProcessCpuUs(int pid) {
  if (pid <= 0) return -1;
  char path[64];
  std::snprintf(path, sizeof(path), "Z:\\proc\\%d\\stat", pid);
  FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  char text[1024];
  size_t length = std::fread(text, 1, sizeof(text) - 1, file);
  std::fclose(file);
  text[length] = '\0';
  // Fields after the name in parentheses: state is the 3rd, utime the 14th
  // and stime the 15th, in clock ticks of 1/100 s.
  const char* at = std::strrchr(text, ')');
  if (!at) return -1;
  unsigned long long ticks = 0;
  int field = 3;
  for (const char* token = std::strtok(const_cast<char*>(at + 1), " "); token;
       token = std::strtok(nullptr, " "), ++field) {
    if (field == 14 || field == 15) ticks += std::strtoull(token, nullptr, 10);
    if (field == 15) return static_cast<int64_t>(ticks) * 10000;
  }
  return -1;
}

class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  void Signal() { SetEvent(handle_); }
  void Wait() { WaitForSingleObject(handle_, INFINITE); }

 private:
  HANDLE handle_;
};

// A framework thread enrolled under `id` for its whole run.
class EnrolledThread : public FrameworkThread {
 public:
  EnrolledThread(const char* name, int id) : FrameworkThread(name), id_(id) {}
  ~EnrolledThread() override { Stop(); }

 protected:
  void Init() override { ThreadRegistry::Enroll(id_); }
  void Cleanup() override { ThreadRegistry::Withdraw(); }

 private:
  int id_;
};

// The floor: one consumer thread over a locked deque of closures.
class PlainQueue {
 public:
  PlainQueue() : thread_([this] { Loop(); }) {}
  ~PlainQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  std::thread thread_;
};

// Posts `tasks` from thread `from` to thread `to`; tasks per second from the
// first post to the last run.
double RuntimeThroughput(int from, int to, int tasks = kThroughputTasks) {
  Event done;
  int64_t start = 0, end = 0;
  auto counter = std::make_shared<int>(0);
  ThreadRegistry::Post(from, [&, counter, to, tasks] {
    start = NowUs();
    for (int i = 0; i < tasks; ++i) {
      ThreadRegistry::Post(to, [&, counter, tasks] {
        if (++*counter == tasks) {
          end = NowUs();
          done.Signal();
        }
      });
    }
  });
  done.Wait();
  return tasks / ((end - start) / 1e6);
}

// Round trips 1 -> 0 -> 1: a task on thread 1 posts to thread 0, whose task
// posts back; each leg wakes a loop that is waiting. Microseconds each.
std::vector<int64_t> RuntimeRoundTrips() {
  std::vector<int64_t> samples;
  Event done;
  std::function<void()> leg = [&] {
    const int64_t start = NowUs();
    ThreadRegistry::Post(base::kUiThreadId, [&, start] {
      ThreadRegistry::Post(base::kMiscThreadId, [&, start] {
        samples.push_back(NowUs() - start);
        if (samples.size() == static_cast<size_t>(kRoundTrips)) {
          done.Signal();
          return;
        }
        // A short pause, so that both loops are asleep when the next starts.
        Sleep(1);
        leg();
      });
    });
  };
  ThreadRegistry::Post(base::kMiscThreadId, [&] { leg(); });
  done.Wait();
  return samples;
}

double PlainThroughput(int tasks = kThroughputTasks) {
  PlainQueue queue;
  Event done;
  int counter = 0;
  int64_t start = 0, end = 0;
  std::thread producer([&] {
    start = NowUs();
    for (int i = 0; i < tasks; ++i) {
      queue.Post([&, tasks] {
        if (++counter == tasks) {
          end = NowUs();
          done.Signal();
        }
      });
    }
  });
  done.Wait();
  producer.join();
  return tasks / ((end - start) / 1e6);
}

struct Lateness {
  double median_us;
  double p99_us;
};

Lateness Summarise(std::vector<int64_t> samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&samples](double q) {
    size_t i = static_cast<size_t>(q * static_cast<double>(samples.size() - 1));
    return static_cast<double>(samples[i]);
  };
  return {at(0.5), at(0.99)};
}

// Lateness of each run: its start minus (end of the previous run + period).
Lateness RuntimeLateness() {
  struct Owner : base::SupportWeakCallback {} owner;
  std::vector<int64_t> samples;
  int64_t last_end = 0;
  int runs = 0;
  Event done;
  ThreadRegistry::PostRepeating(base::kMiscThreadId, owner.ToWeakCallback([&] {
    int64_t start = NowUs();
    if (last_end) samples.push_back(start - last_end - kPeriodUs);
    last_end = NowUs();
    if (++runs == kRepeatRuns) done.Signal();
  }), TimeDelta(kPeriodUs), kRepeatRuns);
  done.Wait();
  return Summarise(samples);
}

// The lateness floor's repeating task: a thread that waits on a condition
// variable with a deadline one period after the end of each run.
template <typename Body>
void PlainRepeat(int runs_wanted, Body body) {
  std::mutex mutex;
  std::condition_variable never;
  for (int i = 0; i < runs_wanted; ++i) {
    body();
    std::unique_lock<std::mutex> lock(mutex);
    never.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::microseconds(kPeriodUs),
                     [] { return false; });
  }
}

Lateness PlainLateness() {
  std::vector<int64_t> samples;
  std::thread worker([&] {
    int64_t last_end = 0;
    PlainRepeat(kRepeatRuns, [&] {
      int64_t start = NowUs();
      if (last_end) samples.push_back(start - last_end - kPeriodUs);
      last_end = NowUs();
    });
  });
  worker.join();
  return Summarise(samples);
}

// Percent of one core used over `seconds` by the process and by Wine's
// server (-1 when its pid is not known).
struct IdleCpu {
  double process = 0;
  double server = -1;
};

template <typename Start, typename Stop>
IdleCpu IdleCpuPercent(int seconds, int server_pid, Start start, Stop stop) {
  start();
  Sleep(200);  // settle
  int64_t server0 = OtherProcessCpuUs(server_pid);
  int64_t cpu0 = ProcessCpuUs(), wall0 = NowUs();
  Sleep(static_cast<DWORD>(seconds) * 1000);
  int64_t cpu1 = ProcessCpuUs(), wall1 = NowUs();
  int64_t server1 = OtherProcessCpuUs(server_pid);
  stop();
  IdleCpu result;
  const double wall = static_cast<double>(wall1 - wall0);
  result.process = 100.0 * static_cast<double>(cpu1 - cpu0) / wall;
  if (server0 >= 0 && server1 >= 0) result.server = 100.0 * static_cast<double>(server1 - server0) / wall;
  return result;
}

// IdleCpuPercent of a worker thread running `body` until `stop` is set.
template <typename Body>
IdleCpu WorkerCpuPercent(int seconds, int server_pid, Body body) {
  std::atomic<bool> stop{false};
  std::thread worker;
  return IdleCpuPercent(
      seconds, server_pid, [&] { worker = std::thread([&] { body(stop); }); },
      [&] {
        stop = true;
        worker.join();
      });
}

// Wake messages the UI loop's thread takes from its queue, counted by a
// message hook on that thread (installed only for the counting passes: a
// hook costs every message it sees).
std::atomic<long> g_wakes{0};

LRESULT CALLBACK CountWakes(int code, WPARAM removed, LPARAM message) {
  const MSG* m = reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE &&
      m->message == base::WinUIMessagePump::kWmPumpWork) {
    ++g_wakes;
  }
  return CallNextHookEx(nullptr, code, removed, message);
}

// Runs `body` on thread `id` and waits for it.
template <typename Body>
void OnThread(int id, Body body) {
  Event done;
  ThreadRegistry::Post(id, [&] {
    body();
    done.Signal();
  });
  done.Wait();
}

// Wake messages per `bursts` bursts of `size` posts from thread 1 to the UI
// loop, each burst posted while the loop waits (the previous one has run).
long WakesPerBursts(int bursts, int size) {
  Event ran;
  OnThread(base::kMiscThreadId, [&] {
    for (int b = 0; b < bursts; ++b) {
      // A short pause, so that the UI loop is asleep when the burst comes.
      Sleep(1);
      auto left = std::make_shared<int>(size);
      for (int i = 0; i < size; ++i) {
        ThreadRegistry::Post(base::kUiThreadId, [&, left] {
          if (--*left == 0) ran.Signal();
        });
      }
      ran.Wait();
    }
  });
  return g_wakes.exchange(0);
}

int RunPost(int tasks, int server_pid) {
  constexpr int kBursts = 200;
  constexpr int kBurstSize = 64;
  // The runtime and the floor go in both orders, so neither always finds
  // the machine as the other left it; the figure is their mean per side.
  const double plain_a = PlainThroughput(tasks);
  const int64_t server0 = OtherProcessCpuUs(server_pid);
  const double runtime_a = RuntimeThroughput(base::kMiscThreadId, base::kUiThreadId, tasks);
  const int64_t server1 = OtherProcessCpuUs(server_pid);
  const double runtime_b = RuntimeThroughput(base::kMiscThreadId, base::kUiThreadId, tasks);
  const double plain_b = PlainThroughput(tasks);
  const double runtime = (runtime_a + runtime_b) / 2, plain = (plain_a + plain_b) / 2;
  std::printf("post_tasks_per_s %.0f\n", runtime);
  std::printf("floor_tasks_per_s %.0f\n", plain);
  if (server0 >= 0 && server1 >= 0) {
    std::printf("server_us_per_task %.3f\n",
                static_cast<double>(server1 - server0) / tasks);
  }

  HHOOK hook = nullptr;
  OnThread(base::kUiThreadId, [&] {
    hook = SetWindowsHookExW(WH_GETMESSAGE, CountWakes, nullptr, GetCurrentThreadId());
  });
  if (!hook) {
    std::printf("no message hook: wake messages not counted\n");
    return 0;
  }
  g_wakes = 0;
  RuntimeThroughput(base::kMiscThreadId, base::kUiThreadId, tasks);
  // Wakes still queued when the last task ran are taken before the count.
  OnThread(base::kUiThreadId, [] {});
  std::printf("stream_wakes %ld %d\n", g_wakes.exchange(0), tasks);
  const long wakes = WakesPerBursts(kBursts, kBurstSize);
  OnThread(base::kUiThreadId, [] {});
  std::printf("burst_wakes %ld %d %d\n", wakes + g_wakes.exchange(0), kBursts, kBurstSize);
  OnThread(base::kUiThreadId, [&] { UnhookWindowsHookEx(hook); });
  return 0;
}

}  // namespace

int RunFloor() {
  struct Owner : base::SupportWeakCallback {};
  Owner owner;
  ThreadRegistry::PostRepeating(base::kMiscThreadId, owner.ToWeakCallback([] {}),
                                TimeDelta(kPeriodUs), -1);
  // Thread 0's UI loop waits as the launcher's does; this thread only waits
  // to be ended.
  Sleep(INFINITE);
  return 0;
}

int main(int argc, char** argv) {
  const bool floor_mode = argc > 1 && std::strcmp(argv[1], "floor") == 0;
  const bool post = argc > 1 && std::strcmp(argv[1], "post") == 0;
  if (post) ++argv, --argc;
  int cpu_seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  // Wine's server for this prefix (thread_bench.sh finds it).
  int server_pid = argc > 2 ? atoi(argv[2]) : 0;
  const int post_tasks = argc > 1 ? std::max(1000, atoi(argv[1])) : kThroughputTasks;

  // Thread 0 with a UI loop and thread 1 with a default loop, as the
  // launcher runs them.
  auto ui = std::make_unique<EnrolledThread>("MainThread", base::kUiThreadId);
  auto misc = std::make_unique<EnrolledThread>("MiscThread", base::kMiscThreadId);
  if (!ui->StartWithLoop(MessageLoop::kUILoop) || !misc->StartWithLoop(MessageLoop::kDefaultLoop)) {
    std::printf("could not start the threads\n");
    return 1;
  }
  if (floor_mode) return RunFloor();
  if (post) {
    const int result = RunPost(post_tasks, server_pid);
    misc->Stop();
    ui->Stop();
    return result;
  }

  double plain = PlainThroughput();
  double to_misc = RuntimeThroughput(base::kUiThreadId, base::kMiscThreadId);
  double to_ui = RuntimeThroughput(base::kMiscThreadId, base::kUiThreadId);
  std::printf("post-and-run throughput (%d tasks)\n", kThroughputTasks);
  std::printf("  thread 0 -> 1 (UI loop -> default loop): %10.0f tasks/s  ratio to floor %.2f\n",
              to_misc, to_misc / plain);
  std::printf("  thread 1 -> 0 (default loop -> UI loop): %10.0f tasks/s  ratio to floor %.2f\n",
              to_ui, to_ui / plain);
  std::printf("  floor, mutex + condition variable queue: %10.0f tasks/s\n", plain);

  Lateness runtime = RuntimeLateness();
  Lateness floor = PlainLateness();
  std::printf("lateness of a 2 ms repeating task (%d runs, us after end of previous run + 2 ms)\n",
              kRepeatRuns);
  std::printf("  runtime (thread 1):                      median %7.0f  p99 %7.0f\n",
              runtime.median_us, runtime.p99_us);
  std::printf("  floor, condition variable deadline:      median %7.0f  p99 %7.0f\n",
              floor.median_us, floor.p99_us);

  Lateness trips = Summarise(RuntimeRoundTrips());
  std::printf("round trip thread 1 -> 0 -> 1 between waiting loops (%d, us)\n", kRoundTrips);
  std::printf("  runtime:                                 median %7.0f  p99 %7.0f\n",
              trips.median_us, trips.p99_us);

  struct Owner : base::SupportWeakCallback {};
  std::unique_ptr<Owner> tick_owner;
  IdleCpu runtime_cpu = IdleCpuPercent(
      cpu_seconds, server_pid,
      [&] {
        tick_owner = std::make_unique<Owner>();
        ThreadRegistry::PostRepeating(base::kMiscThreadId, tick_owner->ToWeakCallback([] {}),
                                      TimeDelta(kPeriodUs), -1);
      },
      [&] {
        // The owner dies on the thread that runs its callbacks.
        Event gone;
        ThreadRegistry::Post(base::kMiscThreadId, [&] {
          tick_owner.reset();
          gone.Signal();
        });
        gone.Wait();
      });
  // The floor ticks on fixed 2 ms deadlines, so it wakes as often as the
  // runtime's tick does (a wait from the end of each run would overshoot).
  IdleCpu plain_cpu = WorkerCpuPercent(cpu_seconds, server_pid, [](const std::atomic<bool>& stop) {
    std::mutex mutex;
    std::condition_variable never;
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
      next += std::chrono::microseconds(kPeriodUs);
      std::unique_lock<std::mutex> lock(mutex);
      never.wait_until(lock, next, [] { return false; });
    }
  });
  // The cheapest 2 ms wake there is: a slim-lock condition variable that
  // nobody signals, waited on for 2 ms at a time. Under Wine it stays in
  // the process (no server round trip), so this is the cost of the wake-ups
  // themselves, which no tick at this period can go below.
  IdleCpu bare_cpu = WorkerCpuPercent(cpu_seconds, server_pid, [](const std::atomic<bool>& stop) {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE never = CONDITION_VARIABLE_INIT;
    AcquireSRWLockExclusive(&lock);
    while (!stop) SleepConditionVariableSRW(&never, &lock, kPeriodUs / 1000, 0);
    ReleaseSRWLockExclusive(&lock);
  });
  std::printf("CPU of an idle process with one 2 ms repeating task (%d s, %% of one core)\n",
              cpu_seconds);
  auto print_cpu = [](const char* what, const IdleCpu& cpu) {
    if (cpu.server < 0) {
      std::printf("  %-44s process %6.2f %%  (Wine's server not counted: no pid)\n", what,
                  cpu.process);
    } else {
      std::printf("  %-44s process %6.2f %% + server %6.2f %% = %6.2f %%\n", what, cpu.process,
                  cpu.server, cpu.process + cpu.server);
    }
  };
  print_cpu("runtime (thread 0 idle UI loop, 1 ticking):", runtime_cpu);
  print_cpu("floor, condition variable, 2 ms deadlines:", plain_cpu);
  print_cpu("floor, bare 2 ms waits (in-process lock):", bare_cpu);

  misc->Stop();
  ui->Stop();
  return 0;
}
