#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/winfile.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

void TraceFailure(const std::string& path, const char* step, int error) {
  OutputDebugStringW((L"ReplaceFileContents: " + FromUtf8(step) + L" failed (" + std::to_wstring(error) + L"): " +
                      FromUtf8(path) + L"\n")
                         .c_str());
}

// The folder that holds path, for flushing the rename; "." for a bare file name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates a new temporary file beside target, opened for writing. The file gets mode, less the
// umask. -1 when none could be created.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp", static_cast<unsigned>(random()),
                  counter.fetch_add(1) & 0xFFFFu);
    temporary = target + suffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Damaged copies of one file kept at most; past them the file is left as it is.
constexpr unsigned kMostKeptCopies = 1000;

// Moves from to the name to, which must be free: nothing that exists there is replaced
// (error file_exists then). The name is claimed with a hard link, which cannot replace
// anything, before the old name goes; a file system without hard links gets a check and a
// rename instead.
bool MoveToFreeName(const fs::path& from, const fs::path& to, std::error_code& error) {
  fs::create_hard_link(from, to, error);
  if (!error) {
    fs::remove(from, error);
    if (error) {
      std::error_code ignored;
      fs::remove(to, ignored);
      return false;
    }
    return true;
  }
  if (error == std::errc::file_exists) {
    return false;
  }
  std::error_code status;
  if (fs::exists(fs::symlink_status(to, status)) || (status && status != std::errc::no_such_file_or_directory)) {
    error = std::make_error_code(std::errc::file_exists);
    return false;
  }
  error.clear();
  fs::rename(from, to, error);
  return !error;
}

}  // namespace

bool ReplaceFileContents(const std::wstring& path, std::string_view bytes) {
  const std::string target = ToUtf8(path);
  if (target.empty()) return false;

  // The permission bits to keep. Only a plain file is replaced: a folder, a device or a pipe in
  // the target's place stays as it is.
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    TraceFailure(target, "replace of a file that is not plain", EISDIR);
    return false;
  }
  const mode_t newFileMode = 0666;  // less the umask, as every new file of the process

  std::string temporary;
  const int fd = CreateTemporaryBeside(target, exists ? S_IRUSR | S_IWUSR : newFileMode, temporary);
  if (fd < 0) {
    TraceFailure(target, "create", errno);
    return false;
  }
  const char* failedStep = nullptr;
  int error = 0;
  if (!WriteAll(fd, bytes)) {
    failedStep = "write";
  } else if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
    failedStep = "chmod";
  } else if (::fsync(fd) != 0) {
    failedStep = "fsync";
  }
  if (failedStep != nullptr) error = errno;
  if (::close(fd) != 0 && failedStep == nullptr) {
    failedStep = "close";
    error = errno;
  }
  if (failedStep == nullptr && ::rename(temporary.c_str(), target.c_str()) != 0) {
    failedStep = "rename";
    error = errno;
  }
  if (failedStep != nullptr) {
    ::unlink(temporary.c_str());
    TraceFailure(target, failedStep, error);
    return false;
  }

  // The rename is on the disk only once the folder is. Some file systems cannot flush a folder;
  // the content is in place all the same.
  const std::string folder = FolderOf(target);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    if (::fsync(folderFd) != 0 && errno != EINVAL) TraceFailure(folder, "folder fsync", errno);
    ::close(folderFd);
  }
  return true;
}

bool KeepDamagedFile(const std::wstring& path) {
  const fs::path file(ToUtf8(path));
  std::error_code error;
  const bool exists = fs::exists(file, error);
  if (error) {
    return false;
  }
  if (!exists) {
    return true;
  }
  const auto size = fs::file_size(file, error);
  if (error) {
    return false;  // not a regular file: nothing the program may replace
  }
  if (size == 0) {
    return true;
  }
  // A copy kept before is never replaced (a file damaged twice keeps both): the first free name
  // of "<name>.damaged", "<name>.damaged.1", "<name>.damaged.2", ...
  for (unsigned number = 0; number < kMostKeptCopies; ++number) {
    fs::path kept = file;
    kept += ".damaged";
    if (number > 0) {
      kept += "." + std::to_string(number);
    }
    if (MoveToFreeName(file, kept, error)) {
      return true;
    }
    if (error != std::errc::file_exists) {
      break;
    }
  }
  OutputDebugStringW((L"cannot keep damaged file: " + path + L"\n").c_str());
  return false;
}

}  // namespace platform
