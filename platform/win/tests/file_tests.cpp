/*
 * Checks that platform::ReplaceFileContents either swaps a file's content whole or leaves the
 * target as it was, judged by the bytes, the permission bits and the folder listing afterwards.
 * Each test gets a fresh temporary folder, removed when it ends. The helpers turn a bare name into
 * a path there: wide for the function under test, native for direct file access.
 */
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/win/winfile.h"
#include "platform/win/winshell.h"

namespace fs = std::filesystem;

namespace {

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pellix-file-XXXXXX";
    root = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(root); }

  std::wstring Wide(const std::string& name) const { return platform::FromUtf8(root + "/" + name); }
  std::string Native(const std::string& name) const { return root + "/" + name; }
  void Put(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the mode changes. Setting the mode by chmod also keeps the umask out of it.
    std::ofstream(Native(name), std::ios::binary) << bytes;
    ::chmod(Native(name).c_str(), mode);
  }
  std::string Get(const std::string& name) const {
    std::ifstream file(Native(name), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }
  mode_t Mode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(Native(name).c_str(), &st), 0) << name;
    // The mask drops the file type bits, so a regular file's 0100640 compares as 0640.
    return st.st_mode & 07777;
  }
  // Names of everything in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root;
};

TEST_F(ReplaceFile, ContentIsReplacedWholeAndThePermissionBitsStay) {
  struct Case {
    mode_t mode;
    std::string old;
    std::string bytes;
  };
  // The explicit length 12 keeps the zero byte and what follows it in the string. The 0444 case
  // has to stay last, since Put could not reopen a read-only file for writing as an ordinary user.
  const Case cases[] = {
      {0600, std::string(5000, 'x'), "short"},
      {0640, "", std::string("zero\0bytes\r\n", 12)},
      {0755, "old", ""},
      {0444, "read-only for its owner, replaced all the same", "new"},
  };
  for (const Case& c : cases) {
    Put("f.Json", c.old, c.mode);
    ASSERT_TRUE(platform::ReplaceFileContents(Wide("f.Json"), c.bytes)) << std::oct << c.mode;
    EXPECT_EQ(Get("f.Json"), c.bytes);
    EXPECT_EQ(Mode("f.Json"), c.mode);
    EXPECT_EQ(Entries(), std::vector<std::string>{"f.Json"}) << "no temporary file is left";
  }
}

TEST_F(ReplaceFile, ANewFileGetsTheProcessDefaultBits) {
  // With 027 masked out, 0666 becomes 0640. The umask belongs to the whole process, so it is
  // restored before an assertion can leave the test.
  const mode_t previous = ::umask(027);
  const bool replaced = platform::ReplaceFileContents(Wide("Новый.Json"), "{}");
  ::umask(previous);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(Get("Новый.Json"), "{}");
  EXPECT_EQ(Mode("Новый.Json"), 0640u);
}

TEST_F(ReplaceFile, FailuresLeaveTheTargetAndNoTemporaryFile) {
  Put("keep.Json", "old content");
  fs::create_directory(Native("folder.Json"));
  EXPECT_FALSE(platform::ReplaceFileContents(Wide("missing/f.Json"), "x"));
  EXPECT_FALSE(platform::ReplaceFileContents(Wide("folder.Json"), "x"));
  EXPECT_TRUE(fs::is_directory(Native("folder.Json")));
  EXPECT_FALSE(platform::ReplaceFileContents(L"", "x"));

  // A write that fails half-way (the file size limit stands in for a full disk).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  // Crossing the size limit raises SIGXFSZ, which ends the process by default; ignored, the write
  // past 4096 bytes just fails and the function can report it.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool replaced = platform::ReplaceFileContents(Wide("keep.Json"), std::string(100000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(replaced);

  EXPECT_EQ(Get("keep.Json"), "old content");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.Json", "keep.Json"}));
}

}  // namespace
