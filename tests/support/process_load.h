// What the threads of the benchmark's own process cost over a stretch of real time: CPU time and
// wake-ups (voluntary context switches: a thread gives up the processor to wait, and runs again
// when its wait ends), summed over every thread. Header only; Linux (/proc).
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace test_support {

class ProcessLoad {
 public:
  ProcessLoad() : m_cpu(CpuSeconds()), m_switches(VoluntarySwitches()), m_start(std::chrono::steady_clock::now()) {}

  // Since construction: CPU time in percent of one core, and wake-ups per second of all threads
  // together (the thread that measures counts one for each of its own sleeps).
  double CpuPercent() const { return 100.0 * (CpuSeconds() - m_cpu) / Seconds(); }
  double WakeUpsPerSecond() const { return static_cast<double>(VoluntarySwitches() - m_switches) / Seconds(); }

  static double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }
  static long VoluntarySwitches() {
    long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
      if (FILE* f = std::fopen((task.path() / "status").c_str(), "r")) {
        char line[256];
        long n = 0;
        while (std::fgets(line, sizeof line, f))
          if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1) break;
        total += n;
        std::fclose(f);
      }
    }
    return total;
  }

 private:
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

  double m_cpu;
  long m_switches;
  std::chrono::steady_clock::time_point m_start;
};

}  // namespace test_support
