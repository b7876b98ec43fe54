// The two diagnostic outputs: the trace (debugger output) and the log file.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

// Passes text to the debugger output (OutputDebugStringW) and does nothing else. Always on; a
// null text is ignored. Callable from any thread.
void DebugTrace(LPCWSTR text);
inline void DebugTrace(const std::wstring& text) { DebugTrace(text.c_str()); }

// Appends one line "<yyyy-mm-dd-hh-mm-ss>:<message>" with a CR LF line end to "Pellix.log" in the
// log folder under the local application-data folder. The folder is created when missing. A log
// that has grown past 4 MiB is emptied before the line is written. Lines of concurrent callers are
// serialised by one process-wide lock, so they never interleave. A file that cannot be opened
// costs the line; "unable to open log file" goes to standard error. Callable from any thread.
void WriteLog(const char* message);
inline void WriteLog(const std::string& message) { WriteLog(message.c_str()); }

// The log folder's name under the local application-data folder and the log file's name.
inline constexpr wchar_t kLogFolderName[] = L"Brevik R120-XT PT MECHANICAL GAMING KEYBOARD";
inline constexpr wchar_t kLogFileName[] = L"Pellix.log";
// Past this size (strictly greater) the log is emptied before the next line.
inline constexpr unsigned long long kLogEmptyAbove = 4ull * 1024 * 1024;

// The full path of the log file (for tests and diagnostics).
std::wstring LogFilePath();
