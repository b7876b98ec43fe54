// The peak resident memory of the test process over a stretch of a test, for tests of work that
// must stay bounded whatever its input claims. Header only; Linux (/proc).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace test_support {

class PeakMemoryScope {
 public:
  // Sets the kernel's high-water mark back to the present size, so that what came before in
  // the process does not count (where the kernel refuses, the peak counts from process start).
  PeakMemoryScope() { std::ofstream("/proc/self/clear_refs") << "5"; }

  // Peak resident bytes since the start of the scope; 0 when the kernel does not tell.
  static std::uint64_t PeakBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
      if (key == "VmHWM:") {
        std::uint64_t kib = 0;
        status >> kib;
        return kib * 1024;
      }
      status.ignore(1 << 12, '\n');
    }
    return 0;
  }
};

}  // namespace test_support
