// The library in a failing program: crashdump_crasher, copied into a temporary program folder,
// so that its "Error" folder lies there.
#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/crash/tests/child_process.h"
#include "platform/win/crash/tests/minidump_reader.h"
#include "platform/win/crash/tests/pe_fixture.h"
#include "platform/win/crash/tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string LocalStamp() {
  // The clock the library reads; time() is coarser and may still show the second before.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CrashRun {
  crash_test::ChildEnd end;
  std::string program;               // the crasher's copy
  std::vector<std::string> dumps;    // names in its "Error" folder
  std::string errorFolder;
  std::string marker;                // what the post-dump callback wrote
  std::string heapCalls;             // heap calls from the failure to the callback
  bool returned = false;             // DoCashDump returned
  std::string earliest, latest;      // local time around the run, as in the dump name
};

// Runs a copy of the crasher in folder, optionally beside a version library.
CrashRun RunCrasher(const crash_test::TempFolder& folder, const std::string& how, bool withApiLibrary) {
  CrashRun run;
  const fs::path built = fs::read_symlink("/proc/self/exe").parent_path() / "crashdump_crasher";
  run.program = folder / "crashdump_crasher";
  fs::copy_file(built, run.program, fs::copy_options::overwrite_existing);
  if (withApiLibrary) pe_fixture::Write(folder / "OstrelKeyboardAPI.dll", pe_fixture::Build());
  const std::string marker = folder / "marker";
  run.earliest = LocalStamp();
  run.end = crash_test::RunProgram(run.program, {how, marker});
  run.latest = LocalStamp();
  run.errorFolder = folder / "Error";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(run.errorFolder, ec)) run.dumps.push_back(e.path().filename().string());
  run.marker = ReadAll(marker);
  run.heapCalls = ReadAll(marker + ".heap");
  run.returned = fs::exists(marker + ".returned");
  return run;
}

bool AllDigits(const std::string& text) {
  return text.find_first_not_of("0123456789") == std::string::npos;
}

// Checks the one dump's name: "[crashdump_crasher][<local time>][<version>].dmp".
void ExpectNamed(const CrashRun& run, const std::string& version) {
  ASSERT_EQ(run.dumps.size(), 1u) << "exactly one dump";
  const std::string& name = run.dumps[0];
  const std::string head = "[crashdump_crasher][", tail = "].dmp";
  ASSERT_TRUE(name.size() >= head.size() + 16 + tail.size() && name.rfind(head, 0) == 0 &&
              name.compare(name.size() - tail.size(), tail.size(), tail) == 0 &&
              name.compare(head.size() + 14, 2, "][") == 0)
      << name;
  const std::string stamp = name.substr(head.size(), 14);
  const std::string versionText = name.substr(head.size() + 16, name.size() - head.size() - 16 - tail.size());
  EXPECT_TRUE(AllDigits(stamp) && AllDigits(versionText)) << name;
  EXPECT_GE(stamp, run.earliest);
  EXPECT_LE(stamp, run.latest);
  EXPECT_EQ(versionText, version);
}

struct FailureCase {
  const char* how;
  int signal;
  const char* function;  // the crasher's function on the failing thread's stack
  bool heapCounted;      // the crasher counts heap calls from the failure on (a throw allocates)
};
const FailureCase kFailures[] = {
    {"null", SIGSEGV, "CrasherNullWrite", true},
    {"abort", SIGABRT, "CrasherAbort", true},
    {"throw", SIGABRT, "CrasherThrow", false},
};

TEST(CrashingProgram, LeavesOneNamedDumpAndEndsQuietly) {
  for (const FailureCase& c : kFailures) {
    for (bool withApiLibrary : {false, true}) {
      SCOPED_TRACE(std::string(c.how) + (withApiLibrary ? " beside OstrelKeyboardAPI.dll" : ""));
      crash_test::TempFolder folder;
      const CrashRun run = RunCrasher(folder, c.how, withApiLibrary);
      EXPECT_TRUE(run.end.exited && run.end.code == 128 + c.signal) << run.end.Describe();
      ExpectNamed(run, withApiLibrary ? "7" : "");  // product version 1.2.3.7
      if (run.dumps.size() != 1) continue;
      const std::string path = run.errorFolder + "/" + run.dumps[0];
      EXPECT_EQ(run.marker, std::to_string(c.signal) + " " + path) << "the post-dump callback";
      if (c.heapCounted && run.heapCalls != "uncounted") {
        EXPECT_EQ(run.heapCalls, "0") << "the filter and the dump writer use no heap";
      }

      minidump_test::Reader dump;
      ASSERT_TRUE(dump.Load(path)) << dump.Error();
      ASSERT_TRUE(dump.ExceptionInfo());
      EXPECT_EQ(dump.ExceptionInfo()->code, static_cast<std::uint32_t>(c.signal));
      ASSERT_EQ(dump.Threads().size(), 1u);
      EXPECT_EQ(dump.ExceptionInfo()->threadId, dump.Threads()[0].id);
      bool program = false;
      for (const auto& m : dump.Modules()) program = program || m.name == run.program;
      EXPECT_TRUE(program) << "the crasher is in the module list";
    }
  }
}

TEST(CrashingProgram, DoCashDumpWritesReturnsAndRemovesTheFilter) {
  crash_test::TempFolder folder;
  const CrashRun run = RunCrasher(folder, "docashdump", false);
  EXPECT_TRUE(run.returned);
  // The null write after it meets no filter: the system's default action, no second dump.
  EXPECT_TRUE(!run.end.exited && run.end.signal == SIGSEGV) << run.end.Describe();
  ExpectNamed(run, "");
  if (run.dumps.size() != 1) return;
  const std::string path = run.errorFolder + "/" + run.dumps[0];
  EXPECT_EQ(run.marker, "none " + path);
  minidump_test::Reader dump;
  ASSERT_TRUE(dump.Load(path)) << dump.Error();
  EXPECT_FALSE(dump.Has(6));
}

bool HaveLldb() { return std::system("command -v lldb >/dev/null 2>&1") == 0; }

std::string Backtrace(const std::string& dumpPath) {
  const std::string command = "timeout 60 lldb --batch --no-lldbinit -c '" + dumpPath +
                              "' -o 'thread backtrace' 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    pclose(pipe);
  }
  return output;
}

// The number of the backtrace frame of the crasher's function, or -1. A frame line reads
// "frame #3: 0x... crashdump_crasher`(anonymous namespace)::CrasherAbort() at crasher.cpp:49".
int FrameOf(const std::string& backtrace, const std::string& function) {
  std::istringstream lines(backtrace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t frame = line.find("frame #");
    const std::size_t module = line.find(" crashdump_crasher`");
    if (frame == std::string::npos || module == std::string::npos) continue;
    const std::size_t name = line.find(function + "()", module);
    const char before = name == std::string::npos ? '\0' : line[name - 1];
    if (before == '`' || before == ':') return std::atoi(line.c_str() + frame + 7);
  }
  return -1;
}

TEST(CrashingProgram, DebuggerShowsTheFailingFunction) {
  if (!HaveLldb()) GTEST_SKIP() << "lldb is not installed: the dump is not opened in a debugger";
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.how);
    crash_test::TempFolder folder;
    const CrashRun run = RunCrasher(folder, c.how, false);
    ASSERT_EQ(run.dumps.size(), 1u);
    const std::string output = Backtrace(run.errorFolder + "/" + run.dumps[0]);
    const std::string reason = std::string("stop reason = signal ") + (c.signal == SIGSEGV ? "SIGSEGV" : "SIGABRT");
    EXPECT_NE(output.find(reason), std::string::npos) << output;
    // The null write fails in the function itself (frame 0); abort and throw fail below it.
    const int frame = FrameOf(output, c.function);
    if (c.signal == SIGSEGV) {
      EXPECT_EQ(frame, 0) << output;
    } else {
      EXPECT_GT(frame, 0) << output;
    }
  }
}

}  // namespace
