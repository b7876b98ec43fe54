// The trace sink and the log file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "device_core/trace_log.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace fs = std::filesystem;

namespace {

// A private local application-data folder and a fixed local time (2024-03-07 09:05:02).
class LogFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X characters in place, so the pattern has to be a writable array,
    // and m_root is copied from it only afterwards.
    char pattern[] = "/tmp/pellix_log_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    const char* old = std::getenv("XDG_DATA_HOME");
    m_hadOld = old != nullptr;
    // Copied before setenv below, which may invalidate the pointer that getenv returned.
    if (old) m_old = old;
    setenv("XDG_DATA_HOME", m_root.c_str(), 1);
    platform::Clock::UseManual();
  }
  void TearDown() override {
    platform::Clock::UseReal();
    if (m_hadOld) setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    // With an error code, remove_all reports a failed cleanup there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  fs::path Folder() const { return fs::path(m_root) / "Brevik R120-XT PT MECHANICAL GAMING KEYBOARD"; }
  fs::path File() const { return Folder() / "Pellix.log"; }
  // Binary mode keeps the CR LF pairs visible to the comparisons; a file that can't be opened
  // reads as an empty string.
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string m_root;
  std::string m_old;
  // Tells a variable that was unset from one set to an empty string, since m_old is empty in both
  // cases.
  bool m_hadOld = false;
};

TEST_F(LogFileTest, CreatesTheFolderAndWritesStampMessageAndCrLf) {
  ASSERT_FALSE(fs::exists(Folder()));
  WriteLog("x");
  EXPECT_EQ(Read(), "2024-03-07-09-05-02:x\r\n");
  EXPECT_EQ(platform::ToUtf8(LogFilePath()), File().string());
  // 61 seconds carry into the minutes: 09:05:02 becomes 09:06:03.
  platform::Clock::Advance(61 * 1000);
  WriteLog(std::string("second line"));
  EXPECT_EQ(Read(), "2024-03-07-09-05-02:x\r\n2024-03-07-09-06-03:second line\r\n");
}

TEST_F(LogFileTest, EmptiesOnlyAFileLargerThanFourMiB) {
  const std::string line = "2024-03-07-09-05-02:new\r\n";
  // The limit itself is still appended to: 4194304 bytes grow by the 25 of the line to 4194329.
  // One byte more and only the new line remains.
  for (std::uintmax_t size : {std::uintmax_t{4194304}, std::uintmax_t{4194305}}) {
    fs::create_directories(Folder());
    { std::ofstream(File(), std::ios::binary | std::ios::trunc) << std::string(size, 'a'); }
    WriteLog("new");
    if (size == 4194304) {
      EXPECT_EQ(fs::file_size(File()), size + line.size());
    } else {
      EXPECT_EQ(Read(), line);
    }
  }
}

TEST_F(LogFileTest, ConcurrentLinesNeverInterleave) {
  constexpr int kThreads = 6, kLines = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // One repeated letter per thread, so a line mixing two writers fails either the length check
      // or the comparison with its own first message character.
      const std::string message(200, static_cast<char>('A' + t));
      for (int i = 0; i < kLines; ++i) WriteLog(message.c_str());
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream in(Read());
  int count = 0;
  for (std::string line; std::getline(in, line); ++count) {
    // getline removes the LF but leaves the CR, hence 221 characters.
    ASSERT_EQ(line.size(), 20u + 200u + 1u) << line;  // stamp, message, CR
    EXPECT_EQ(line.substr(20, 200), std::string(200, line[20]));
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(LogFileTest, UnopenableFileCostsTheLineAndSaysSoOnStderr) {
  // The folder's place is taken by a plain file: neither the folder nor the log can be made.
  { std::ofstream(Folder(), std::ios::binary) << "not a folder"; }
  testing::internal::CaptureStderr();
  WriteLog("lost");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "unable to open log file\n");
  // The failed call must not have replaced or removed the file in its way.
  EXPECT_TRUE(fs::is_regular_file(Folder()));
}

TEST(DebugTrace, PassesTextToTheTraceSink) {
  platform::TraceCapture capture;
  DebugTrace(L"放弃灯光数据");
  // A null pointer adds no line, not even an empty one: three calls leave two entries.
  DebugTrace(nullptr);
  DebugTrace(std::wstring(L"second"));
  EXPECT_EQ(capture.Lines(), (std::vector<std::wstring>{L"放弃灯光数据", L"second"}));
}

}  // namespace
