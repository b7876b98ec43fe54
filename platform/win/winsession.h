// The program among other processes: the single-instance guard, messages to and from other
// programs, message filters, termination signals, power notices and the COM calls.
//
// Single instance: a named mutex is a lock file "$XDG_RUNTIME_DIR/<name>.lock" held with flock
// while its handle lives. When another process holds it, CreateMutexW still returns a handle and
// GetLastError() is ERROR_ALREADY_EXISTS. Without a runtime folder every process is the first.
//
// Other programs' messages: every process that runs the channel owns one datagram socket
// "<pid>" in "$XDG_RUNTIME_DIR/pellix-messages/" (a 0700 folder of the user, refused when it is
// anyone else's or open to others). A frame is a registered message name (UTF-8, 1 to 255
// bytes) with wParam and lParam:
//   byte 0: name length n; bytes 1..n: the name; then wParam and lParam, 8 bytes each, little
//   endian.
// The receiver checks the sender's user, the frame's exact size and the name against the
// allow-list it was started with; it posts an accepted frame to all of its windows under its own
// number for the name. Anything else is dropped with a trace line: numbers never cross, and
// neither do pointers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

// CreateMutexW: see above. Security and initial ownership are accepted for the callers' sake.
HANDLE CreateMutexW(void* security, BOOL initialOwner, LPCWSTR name);

// BroadcastSystemMessageW: posts the message to every window of this process and, for a
// registered message, sends its frame to every other process of the channel folder. Never
// blocks. Returns a positive value.
inline constexpr DWORD BSF_POSTMESSAGE = 0x00000010;
inline constexpr DWORD BSM_APPLICATIONS = 0x00000008;
long BroadcastSystemMessageW(DWORD flags, DWORD* recipients, UINT msg, WPARAM wParam, LPARAM lParam);

// ChangeWindowMessageFilter: there are no integrity levels here; no effect, TRUE.
inline constexpr DWORD MSGFLT_ADD = 1;
inline constexpr DWORD MSGFLT_REMOVE = 2;
BOOL ChangeWindowMessageFilter(UINT msg, DWORD flag);

// COM and OLE: nothing to set up here.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// Power notices (WM_POWERBROADCAST wParam).
inline constexpr WPARAM PBT_APMSUSPEND = 4;
inline constexpr WPARAM PBT_APMRESUMEAUTOMATIC = 18;

namespace platform {

// The channel folder, ending in "/"; empty without a runtime folder.
std::wstring MessageChannelFolder();
// Binds this process's socket and starts the receiver thread, which accepts only the names of
// allowList (compared without regard to case). False without a usable folder (the program
// then simply receives nothing).
bool StartMessageChannel(const std::vector<std::wstring>& allowList);
// Stops the receiver thread (joined) and removes the socket.
void StopMessageChannel();
// Sends one frame to every other socket of the folder without blocking; returns how many took
// it. A name that is empty, longer than 255 bytes in UTF-8 or not sendable is refused (0).
int SendChannelFrame(const std::wstring& name, WPARAM wParam, LPARAM lParam);
// Sends raw bytes as one frame to every other socket (tests of the receiver's checks).
int SendChannelBytes(const std::string& bytes);

// SIGTERM, SIGINT and SIGHUP become requests: onSignal(signal) runs on a watcher thread (not in
// the signal handler), once per signal received. A second call replaces the callback.
void WatchTerminationSignals(std::function<void(int)> onSignal);
void StopWatchingTerminationSignals();

}  // namespace platform
