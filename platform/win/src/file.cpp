#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/winfile.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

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

}  // namespace platform
