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

}  // namespace platform

// Copy data between processes. A process announces the titles of the windows other programs
// may address (AnnounceWindowTitle); while its channel runs they are listed in "<pid>.titles" of
// the channel folder (UTF-8, one per line). FindWindowW(NULL, title) finds a window of this
// process first, else an announced title of another process, as a peer window: a handle that
// stands for that window. SendMessageW of WM_COPYDATA to a peer window copies the block into one
// copy-data frame for the peer's socket and returns at once (1 when the socket took it, 0 when
// not: gone, full, too big); a registered message goes as its named frame to that peer only;
// other messages return 0. No call to a peer ever waits for it.
//
// Copy-data frame (a named frame's length byte is never 0):
//   byte 0: 0; byte 1: s = length of the sender's channel name (1..20 decimal digits: the name
//   of its socket) and the name; then t = title length (1..255) and the title (UTF-8, the window
//   addressed); dwData, 8 bytes, and the size n, 4 bytes, little endian; then the n bytes
//   (at most kMaxChannelCopyDataBytes).
// The receiver checks the sender's user and the frame's exact form, and delivers it only to a
// window of a title it announced: WM_COPYDATA is posted to that window with wParam = the peer
// window of the sender (IsPeerWindow tells the window that the block came from another program)
// and a block that stays valid while the message is handled. Anything else is dropped with a
// trace line.
inline constexpr DWORD kMaxChannelCopyDataBytes = 16384;

namespace platform {

void AnnounceWindowTitle(const std::wstring& title);
void WithdrawWindowTitle(const std::wstring& title);

// The peer window of a channel name and title (an empty title: the sender of a block); the same
// pair always gives the same handle. Peer windows are never windows of this process.
HWND PeerWindow(const std::wstring& channelName, const std::wstring& title);
bool IsPeerWindow(HWND hwnd);
// "<channel name>" or "<channel name>/<title>"; empty for anything but a peer window.
std::wstring PeerWindowName(HWND hwnd);
// This process's channel name (its socket's name in the channel folder).
std::wstring OwnChannelName();

// The frame form above (tests and the test peer use it too).
struct CopyDataFrame {
  std::wstring sender;
  std::wstring title;
  ULONG_PTR dwData = 0;
  std::string bytes;
};
// Empty when a field does not fit the form.
std::string EncodeCopyDataFrame(const CopyDataFrame& frame);
bool DecodeCopyDataFrame(const void* data, std::size_t size, CopyDataFrame* out);

}  // namespace platform

namespace platform {

// SIGTERM, SIGINT and SIGHUP become requests: onSignal(signal) runs on a watcher thread (not in
// the signal handler), once per signal received. A second call replaces the callback.
void WatchTerminationSignals(std::function<void(int)> onSignal);
void StopWatchingTerminationSignals();

}  // namespace platform
