#include "device_core/trace_log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

void DebugTrace(LPCWSTR text) {
  if (text) OutputDebugStringW(text);
}

namespace {

std::wstring LogFolderPath() {
  wchar_t folder[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder) != S_OK) return {};
  return std::wstring(folder) + L"/" + kLogFolderName;
}

// One lock for every log line of the process: open, size check, emptying and write are one step.
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::wstring LogFilePath() {
  const std::wstring folder = LogFolderPath();
  if (folder.empty()) return {};
  return folder + L"/" + kLogFileName;
}

void WriteLog(const char* message) {
  if (!message) message = "";
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%4d-%02d-%02d-%02d-%02d-%02d:", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);

  std::lock_guard<std::mutex> guard(LogLock());
  const std::wstring folder = LogFolderPath();
  if (!folder.empty()) platform::CreateFolders(folder);
  const std::string path = platform::ToUtf8(LogFilePath());

  // Binary mode with an explicit CR LF: the file keeps the line ends of the text-mode original.
  std::ofstream out;
  if (!path.empty()) out.open(path, std::ios::binary | std::ios::app);
  if (!out.is_open()) {
    std::cerr << "unable to open log file" << std::endl;
    return;
  }
  out.seekp(0, std::ios::end);
  const std::streamoff size = out.tellp();
  if (size > static_cast<std::streamoff>(kLogEmptyAbove)) {
    out.close();
    out.open(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
      std::cerr << "unable to open log file" << std::endl;
      return;
    }
  }
  out << stamp << message << "\r\n";
}
