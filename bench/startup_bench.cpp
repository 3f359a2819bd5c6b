// The program's start-up beside a bare Qt window's, each a fresh process on
// the X display the benchmark runs on (run it under xvfb-run -s -noreset, so
// that the server outlives each process):
//   Program/BareWindow   the time from starting the process until its main
//                        window is mapped (seen as the X server's MapNotify
//                        on the root window for a window of that process)
// Counters, read once the process has gone idle after mapping its window
// (its resident size unchanged over 20 samples 10 ms apart):
//   rss_MB      resident memory (VmRSS)
//   address_MB  address space reserved (VmSize); an address-space limit
//               below it refuses the start
// The program starts with no model, in a folder of its own for settings and
// data, and with an update feed it refuses at once, so it makes no
// connection. Compare Program with BareWindow of the same run.
#include "bench/process_status.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

long childStatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// The process id a window's owner set on it, or 0.
long windowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1 && format == 32)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

struct Started {
  double seconds = 0;
  long rssKb = 0;
  long addressKb = 0;
};

// Starts `program` with `environment`, waits for its window, then for it to
// go idle, measures and ends it.
Started startOnce(Display* display, const std::string& program,
                  const std::vector<std::string>& environment) {
  XSync(display, True);

  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const auto begin = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
    throw std::runtime_error("cannot start " + program);

  Started started;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && windowPid(display, event.xmap.window) == pid) break;
  }
  started.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

  long last = -1;
  for (int steady = 0; steady < 20;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const long rss = childStatusKb(pid, "VmRSS");
    steady = rss == last ? steady + 1 : 0;
    last = rss;
  }
  started.rssKb = last;
  started.addressKb = childStatusKb(pid, "VmSize");
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return started;
}

std::vector<std::string> runEnvironment(const std::string& home) {
  std::vector<std::string> environment;
  for (const char* name : {"DISPLAY", "XAUTHORITY", "PATH", "LANG"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  environment.push_back("HOME=" + home);
  environment.push_back("XDG_CONFIG_HOME=" + home + "/config");
  environment.push_back("XDG_DATA_HOME=" + home + "/data");
  environment.push_back("QT_QPA_PLATFORM=xcb");
  environment.push_back("NORVALE_FEED=none");
  return environment;
}

void measureStart(benchmark::State& state, const char* program) {
  char folder[] = "/tmp/nv_startup_bench.XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::vector<std::string> environment = runEnvironment(folder);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no X display: run the benchmark under xvfb-run -s -noreset");
    return;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  long rssKb = 0;
  long addressKb = 0;
  for (auto _ : state) {
    const Started started = startOnce(display, program, environment);
    state.SetIterationTime(started.seconds);
    rssKb = started.rssKb;
    addressKb = started.addressKb;
  }
  state.counters["rss_MB"] = static_cast<double>(rssKb) / 1024.0;
  state.counters["address_MB"] = static_cast<double>(addressKb) / 1024.0;
  XCloseDisplay(display);
  std::filesystem::remove_all(folder);
}

void Program(benchmark::State& state) { measureStart(state, NV_PROGRAM_PATH); }
void BareWindow(benchmark::State& state) { measureStart(state, NV_BARE_WINDOW_PATH); }

}  // namespace

BENCHMARK(BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Program)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
