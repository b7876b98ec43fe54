/*
 * Checks, in a temporary folder, what may stand at a path when a dump file is created there and
 * how missing folders are made. A regular file gives way to an empty one for the owner alone,
 * while links, folders and FIFOs are refused and a link's target stays untouched.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/crash/tests/temp_folder.h"
#include "platform/win/crash/wincrash.h"

namespace {

namespace fs = std::filesystem;
using crash_test::Wide;

// A file that cannot be opened gives an empty string, so comparing the content also catches a
// missing file.
std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DumpFile, CreatesAnOwnerOnlyFileAndReplacesARegularOne) {
  crash_test::TempFolder dir;
  const std::string path = dir / "a.dmp";
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "new file");
    if (existing) {
      // A file of its own, readable by everybody: it must not stay so once it holds a dump.
      fs::remove(path);
      // The temporary stream closes at the end of this statement, so the old text is in the file
      // before the next steps.
      std::ofstream(path) << "an older dump";
      fs::permissions(path, fs::perms(0644));
    }
    HANDLE file = platform::CreateDumpFile(Wide(path).c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    platform::CloseDumpFile(file);
    struct stat st;
    // lstat does not follow links, so a link left at the path would fail the regular-file check.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
}

TEST(DumpFile, RefusesWhatIsNoRegularFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string& at, const std::string& other)> plant;
  };
  const Case cases[] = {
      {"link to a file", [](const std::string& at, const std::string& other) {
         std::ofstream(other) << "precious";
         fs::create_symlink(other, at);
       }},
      {"dangling link", [](const std::string& at, const std::string& other) { fs::create_symlink(other, at); }},
      {"folder", [](const std::string& at, const std::string&) { fs::create_directory(at); }},
      {"fifo", [](const std::string& at, const std::string&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crash_test::TempFolder dir;
    const std::string at = dir / "a.dmp", other = dir / "other";
    c.plant(at, other);
    // Behind a dangling link the target is absent, and a create that followed the link would make
    // it; behind the other link its text must survive.
    const bool otherExisted = fs::exists(other);
    // A blocking write-only open of a FIFO waits for a reader, and there is none here, so the call
    // must also return.
    EXPECT_EQ(platform::CreateDumpFile(Wide(at).c_str()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(fs::exists(other), otherExisted) << "created through the link";
    if (otherExisted) {
      EXPECT_EQ(Content(other), "precious");
    }
  }
}

TEST(DumpFile, CreatesMissingFolders) {
  crash_test::TempFolder dir;
  // None of the three levels exists yet, and the path ends in a slash.
  const std::string nested = dir / "a/b/Error/";
  EXPECT_TRUE(platform::CreateFoldersSignalSafe(Wide(nested).c_str()));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(platform::CreateFoldersSignalSafe(Wide(nested).c_str())) << "an existing folder is fine";

  std::ofstream(dir / "file") << "x";
  EXPECT_FALSE(platform::CreateFoldersSignalSafe(Wide(dir / "file").c_str()));
  EXPECT_FALSE(platform::CreateFoldersSignalSafe(Wide(dir / "file/sub").c_str()));
}

}  // namespace
