/*
 * Carries registered messages and copy data between this user's processes as datagrams on Unix
 * sockets, one per process, named by process id in a private runtime folder. StartMessageChannel
 * binds the socket and runs ReceiveLoop, whose frames Deliver checks and posts to local windows. A
 * title file beside each socket lets FindPeerWindow turn a title into a peer handle, which
 * SendToPeer maps back to a socket. Where the channel and title mutexes are both held, the
 * channel's is taken first. Termination signals are handled apart, through a pipe and a thread of
 * their own.
 */
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <algorithm>
#include <map>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/win/src/peers.h"
#include "platform/win/winmsg.h"
#include "platform/win/winsession.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace {

// Lengths of names and titles travel in one byte, which holds no more than 255.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kNumberBytes = 8;
constexpr std::size_t kMaxSenderBytes = 20;
constexpr std::size_t kSizeBytes = 4;
// The largest frame: a copy-data frame with the longest fields.
constexpr std::size_t kMaxFrameBytes =
    2 + kMaxSenderBytes + 1 + kMaxNameBytes + kNumberBytes + kSizeBytes + kMaxChannelCopyDataBytes;

void Trace(const std::string& text) { OutputDebugStringA((text + "\n").c_str()); }

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or relative path gives an empty string, which the callers take as "no channel".
  return runtime && runtime[0] == '/' ? std::string(runtime) : std::string();
}

std::string ChannelFolderUtf8() {
  const std::string runtime = RuntimeFolder();
  // Ends in a slash, so callers append an entry name directly.
  return runtime.empty() ? std::string() : runtime + "/pellix-messages/";
}

// The folder exists (made 0700 when missing), belongs to this user and is closed to others.
bool ChannelFolderUsable(const std::string& folder) {
  // Without the slash lstat sees the entry itself; with it, a link would be followed. The result
  // of mkdir is not needed, as the checks below judge whatever is there.
  const std::string path = folder.substr(0, folder.size() - 1);
  ::mkdir(path.c_str(), 0700);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Any permission bit for group or others rules the folder out: 0750 & 077 is 050, so it is
  // refused.
  if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    Trace("message channel: " + path + " is not this user's private folder; not used");
    return false;
  }
  return true;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // A path that is too long is refused and not cut, and at least one zero byte from the memset
  // stays behind it as terminator.
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

void PutNumber(std::string& out, std::uint64_t v) {
  // Lowest byte first, whatever the machine's byte order: 0x0102 becomes 02 01 and six zero bytes.
  for (std::size_t i = 0; i < kNumberBytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reverses PutNumber; the caller must have checked that eight bytes are there.
std::uint64_t GetNumber(const unsigned char* p) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < kNumberBytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

// Folds ASCII letters only, so the result does not depend on the locale.
std::wstring UpperName(std::wstring s) {
  for (auto& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return s;
}

// The receiver of this process.
struct Channel {
  std::mutex mutex;  // guards the fields below against Start and Stop racing
  int socket = -1;
  // A byte in the write end wakes ReceiveLoop out of its poll so that it can end.
  int stopPipe[2] = {-1, -1};
  // The own socket's path, empty while no channel runs. SendChannelBytes uses it to leave this
  // process out.
  std::string path;
  std::vector<std::wstring> allowed;  // upper-cased
  std::thread thread;
};
Channel& TheChannel() {
  // Never deleted, so it can still be used while static objects are destroyed at exit.
  static auto* c = new Channel;
  return *c;
}

void DeliverCopyData(const unsigned char* data, std::size_t size);

// Titles this process announced, in announcement order.
struct AnnouncedTitles {
  std::mutex mutex;
  // Filled whether or not the channel runs; a later start publishes what is here.
  std::vector<std::wstring> titles;
};
AnnouncedTitles& Titles() {
  static auto* t = new AnnouncedTitles;
  return *t;
}

bool IsAnnounced(const std::wstring& title) {
  auto& t = Titles();
  std::lock_guard lock(t.mutex);
  return std::find(t.titles.begin(), t.titles.end(), title) != t.titles.end();
}

std::string OwnName() { return std::to_string(::getpid()); }

std::string TitleFilePath(const std::string& folder, const std::string& name) { return folder + name + ".titles"; }

// Rewrites this process's title file (removed when no title is announced). Channel mutex held.
void WriteTitleFileLocked(const std::string& folder) {
  std::vector<std::wstring> titles;
  {
    // Copied under the titles mutex, which is released before the file is written. Code holding
    // that mutex must not wait for the channel mutex, or the two could deadlock.
    auto& t = Titles();
    std::lock_guard lock(t.mutex);
    titles = t.titles;
  }
  const std::string path = TitleFilePath(folder, OwnName());
  if (titles.empty()) {
    ::unlink(path.c_str());
    return;
  }
  std::string text;
  // One title per line, which works because AnnounceWindowTitle refuses titles with a line break.
  for (const auto& title : titles) text += platform::ToUtf8(title) + "\n";
  // The name does not end in ".titles", so a search by a peer passes over the unfinished file, and
  // the rename then swaps in the complete one.
  const std::string temp = folder + "." + OwnName() + ".titles.tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    Trace("message channel: the window titles could not be announced");
  }
}

// Channel names are process ids. Admitting digits alone also means a name has no slash or dots
// that could lead out of the folder.
bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Peer windows: odd handles from kPeerBase, one per (channel name, title). Window handles of
// this process are even, so the two never meet.
constexpr std::uintptr_t kPeerBase = 0x40000001;
struct PeerTable {
  std::mutex mutex;
  // A handle encodes an index into this list. Entries are only appended, so a handle keeps its
  // meaning for the life of the process.
  std::vector<std::pair<std::wstring, std::wstring>> peers;
};
PeerTable& Peers() {
  static auto* t = new PeerTable;
  return *t;
}

bool PeerOf(HWND hwnd, std::wstring* name, std::wstring* title) {
  const auto v = reinterpret_cast<std::uintptr_t>(hwnd);
  // An even distance from the odd base marks a peer handle: 0x40000005 is 4 above it and means
  // index 2.
  if (v < kPeerBase || (v - kPeerBase) % 2 != 0) return false;
  const std::size_t index = (v - kPeerBase) / 2;
  auto& t = Peers();
  std::lock_guard lock(t.mutex);
  if (index >= t.peers.size()) return false;
  if (name) *name = t.peers[index].first;
  if (title) *title = t.peers[index].second;
  return true;
}

// A named frame; empty when the name does not fit.
std::string NamedFrame(const std::wstring& name, WPARAM wParam, LPARAM lParam) {
  const std::string utf8 = platform::ToUtf8(name);
  if (utf8.empty() || utf8.size() > kMaxNameBytes) return std::string();
  std::string frame;
  // The name is not empty here, so this first byte is never 0, the mark of a copy-data frame. A
  // name of 2 bytes gives a frame of 1 + 2 + 8 + 8 = 19 bytes.
  frame.push_back(static_cast<char>(utf8.size()));
  frame += utf8;
  PutNumber(frame, static_cast<std::uint64_t>(wParam));
  PutNumber(frame, static_cast<std::uint64_t>(lParam));
  return frame;
}

void PutSize(std::string& out, std::uint32_t v) {
  for (std::size_t i = 0; i < kSizeBytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Sends one datagram to the socket of a channel name without blocking; true when it took it.
bool SendToChannel(const std::string& name, const std::string& bytes) {
  const std::string folder = ChannelFolderUtf8();
  // The name is checked before it becomes part of a path.
  if (folder.empty() || !AllDigits(name) || !ChannelFolderUsable(folder)) return false;
  sockaddr_un addr{};
  if (!MakeAddress(folder + name, &addr)) return false;
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return false;
  const bool sent = ::sendto(sock, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == static_cast<ssize_t>(bytes.size());
  // Kept at once, since close may change errno.
  const int error = errno;
  ::close(sock);
  // The socket file is there but its process is gone, so it is removed with its title file and
  // later searches skip both.
  if (!sent && error == ECONNREFUSED) {
    // Nobody is bound to it any more.
    ::unlink((folder + name).c_str());
    ::unlink(TitleFilePath(folder, name).c_str());
  }
  return sent;
}

// A copy-data frame: checked, then posted to the window of the title it addresses.
void DeliverCopyData(const unsigned char* data, std::size_t size) {
  platform::CopyDataFrame frame;
  if (!platform::DecodeCopyDataFrame(data, size, &frame)) {
    Trace("message channel: a malformed copy-data frame was dropped");
    return;
  }
  const std::string who = platform::ToUtf8(frame.sender);
  // Built before the bytes are moved into PostCopyData, because the last trace still needs their
  // count.
  const std::string what = " (dwData " + std::to_string(frame.dwData) + ", " + std::to_string(frame.bytes.size()) +
                           " bytes) from " + who + " to \"" + platform::ToUtf8(frame.title) + "\"";
  // Copy data reaches announced titles only; other windows of this process are not addressable
  // from outside.
  if (!IsAnnounced(frame.title)) {
    Trace("message channel: copy data" + what + " addresses no announced window; dropped");
    return;
  }
  const HWND target = platform::detail::FindLocalWindow(frame.title);
  if (!target) {
    Trace("message channel: copy data" + what + " finds no window; dropped");
    return;
  }
  // A handle for the sending process as such, with no window title. Registered messages can be
  // sent back to it, but SendToPeer refuses copy data without a title.
  const HWND sender = platform::PeerWindow(frame.sender, L"");
  if (!platform::detail::PostCopyData(target, reinterpret_cast<WPARAM>(sender), frame.dwData, std::move(frame.bytes)))
    Trace("message channel: copy data" + what + " could not be posted; dropped");
}

// One datagram: checked, then posted under this process's number for its name.
void Deliver(const unsigned char* data, std::size_t size, const ucred* cred, const std::vector<std::wstring>& allowed) {
  // The kernel attaches the credentials because the socket has SO_PASSCRED set. A frame without
  // them is dropped as well.
  if (!cred || cred->uid != ::getuid()) {
    Trace("message channel: a frame from another user was dropped");
    return;
  }
  // A zero first byte marks a copy-data frame; in a named frame that byte is the name's length.
  if (size >= 1 && data[0] == 0) {
    DeliverCopyData(data, size);
    return;
  }
  if (size < 1 || data[0] == 0 || size != 1 + data[0] + 2 * kNumberBytes) {
    Trace("message channel: a frame of the wrong size was dropped");
    return;
  }
  const std::size_t n = data[0];
  const std::string nameUtf8(reinterpret_cast<const char*>(data + 1), n);
  if (nameUtf8.find('\0') != std::string::npos) {
    Trace("message channel: a frame with a malformed name was dropped");
    return;
  }
  const std::wstring name = platform::FromUtf8(nameUtf8);
  bool ok = false;
  // The list was upper-cased when the channel started, so the comparison ignores the case of ASCII
  // letters.
  for (const auto& a : allowed) ok = ok || a == UpperName(name);
  if (!ok) {
    Trace("message channel: a frame of \"" + nameUtf8 + "\" is not one other programs may send; dropped");
    return;
  }
  // Frames carry the name and not the number, because a registered message's number is looked up
  // anew in each process.
  const UINT id = RegisterWindowMessageW(name.c_str());
  const auto wParam = static_cast<WPARAM>(GetNumber(data + 1 + n));
  const auto lParam = static_cast<LPARAM>(GetNumber(data + 1 + n + kNumberBytes));
  PostMessageW(HWND_BROADCAST, id, wParam, lParam);
}

// Runs on the channel's thread with copies of all it needs. Nothing called from here may lock the
// channel mutex, because StopMessageChannel holds it while joining this thread.
void ReceiveLoop(int sock, int stopFd, std::vector<std::wstring> allowed) {
  // With the spare byte a datagram one byte over the limit still arrives whole and fails the size
  // checks; anything longer is flagged MSG_TRUNC.
  std::vector<unsigned char> frame(kMaxFrameBytes + 1);
  unsigned char* buffer = frame.data();
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  for (;;) {
    pollfd fds[2] = {{sock, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop request is looked at first, so frames still waiting then are not delivered.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    iovec iov{buffer, frame.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    const ssize_t got = ::recvmsg(sock, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    // A failed receive just returns to the poll.
    if (got < 0) continue;
    // Points into control, so it holds only until the next recvmsg.
    const ucred* cred = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) cred = reinterpret_cast<ucred*>(CMSG_DATA(c));
    }
    if (msg.msg_flags & MSG_TRUNC) {
      Trace("message channel: an oversized frame was dropped");
      continue;
    }
    Deliver(buffer, static_cast<std::size_t>(got), cred, allowed);
  }
}

// Signals --------------------------------------------------------------------------------

struct SignalWatch {
  // Guards the fields below. A joinable thread means the signals are being watched.
  std::mutex mutex;
  std::function<void(int)> callback;
  std::thread thread;
  int pipe[2] = {-1, -1};
};
SignalWatch& TheSignalWatch() {
  static auto* w = new SignalWatch;
  return *w;
}
// Kept outside SignalWatch because a signal handler must not lock a mutex. While it is -1 the
// handler writes nothing.
std::atomic<int> g_signalWriteFd{-1};

void OnSessionSignal(int sig) {
  const int fd = g_signalWriteFd.load();
  if (fd >= 0) {
    // The number fits one byte and is never 0, which is kept for the stop request. SIGTERM travels
    // as 15.
    const unsigned char b = static_cast<unsigned char>(sig);
    // The interrupted code may be about to read errno, so the write must not change it.
    const int saved = errno;
    [[maybe_unused]] ssize_t r = ::write(fd, &b, 1);
    errno = saved;
  }
}

}  // namespace

long BroadcastSystemMessageW(DWORD, DWORD*, UINT msg, WPARAM wParam, LPARAM lParam) {
  PostMessageW(HWND_BROADCAST, msg, wParam, lParam);
  // Only messages with a registered name go to other processes, since the name is what a frame
  // carries. SendChannelBytes skips the own socket, so this process gets the message once, from
  // the post above.
  const std::wstring name = platform::RegisteredMessageName(msg);
  if (!name.empty()) platform::SendChannelFrame(name, wParam, lParam);
  return 1;
}

// This and the four functions below report success and do nothing. What other processes may send
// is decided by the allow list of StartMessageChannel.
BOOL ChangeWindowMessageFilter(UINT, DWORD) { return TRUE; }
HRESULT CoInitialize(void*) { return S_OK; }
void CoUninitialize() {}
HRESULT OleInitialize(void*) { return S_OK; }
void OleUninitialize() {}

namespace platform {

std::wstring MessageChannelFolder() { return FromUtf8(ChannelFolderUtf8()); }

bool StartMessageChannel(const std::vector<std::wstring>& allowList) {
  Channel& ch = TheChannel();
  std::lock_guard lock(ch.mutex);
  // A running channel is left as it is, and its allow list is not replaced.
  if (ch.socket >= 0) return true;
  const std::string folder = ChannelFolderUtf8();
  if (folder.empty() || !ChannelFolderUsable(folder)) return false;
  const std::string path = folder + std::to_string(::getpid());
  sockaddr_un addr{};
  if (!MakeAddress(path, &addr)) return false;
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return false;
  // Credentials are switched on before the socket has a name others can send to; Deliver drops
  // frames that come without them.
  const int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
  ::unlink(path.c_str());  // a socket left by an earlier process of the same id
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::pipe2(ch.stopPipe, O_CLOEXEC) != 0) {
    ::close(sock);
    return false;
  }
  // The fields are filled only after socket and pipe both exist, so a socket of 0 or more always
  // stands for a complete channel.
  ch.socket = sock;
  ch.path = path;
  ch.allowed.clear();
  for (const auto& name : allowList) ch.allowed.push_back(UpperName(name));
  ch.thread = std::thread(ReceiveLoop, sock, ch.stopPipe[0], ch.allowed);
  // Publishes the titles announced before the channel ran.
  WriteTitleFileLocked(folder);
  return true;
}

void StopMessageChannel() {
  Channel& ch = TheChannel();
  std::lock_guard lock(ch.mutex);
  if (ch.socket < 0) return;
  // The order matters: wake the thread, join it, then close. Closed earlier, a descriptor number
  // could be reused while the loop still polls it.
  [[maybe_unused]] ssize_t r = ::write(ch.stopPipe[1], "x", 1);
  if (ch.thread.joinable()) ch.thread.join();
  ::close(ch.socket);
  ::close(ch.stopPipe[0]);
  ::close(ch.stopPipe[1]);
  ::unlink(ch.path.c_str());
  ::unlink((ch.path + ".titles").c_str());
  ch.socket = -1;
  ch.stopPipe[0] = ch.stopPipe[1] = -1;
  ch.path.clear();
}

// Returns how many sockets took the datagram, not how many programs acted on it. Nothing blocks,
// so a receiver whose queue is full is passed over.
int SendChannelBytes(const std::string& bytes) {
  const std::string folder = ChannelFolderUtf8();
  if (folder.empty() || !ChannelFolderUsable(folder)) return 0;
  // The path is copied under the lock, and the sending below runs without it.
  std::string own;
  {
    Channel& ch = TheChannel();
    std::lock_guard lock(ch.mutex);
    own = ch.path;
  }
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return 0;
  int reached = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      const std::string entry = e->d_name;
      // Sockets are the entries of digits alone; this passes over the title files, temporary files
      // and dot entries.
      if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string path = folder + entry;
      if (path == own) continue;
      sockaddr_un addr{};
      if (!MakeAddress(path, &addr)) continue;
      if (::sendto(sock, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                   sizeof(addr)) == static_cast<ssize_t>(bytes.size())) {
        ++reached;
      } else if (errno == ECONNREFUSED) {
        ::unlink(path.c_str());  // nobody is bound to it any more
      }
    }
    ::closedir(dir);
  }
  ::close(sock);
  return reached;
}

int SendChannelFrame(const std::wstring& name, WPARAM wParam, LPARAM lParam) {
  // An empty name or one over 255 bytes gives an empty frame, and nothing is sent.
  const std::string frame = NamedFrame(name, wParam, lParam);
  return frame.empty() ? 0 : SendChannelBytes(frame);
}

void AnnounceWindowTitle(const std::wstring& title) {
  const std::string utf8 = ToUtf8(title);
  // A line break would split the entry in the title file, and the frame decoder refuses a zero
  // byte. The explicit length of 2 keeps that zero byte in the search set.
  if (utf8.empty() || utf8.size() > kMaxNameBytes || utf8.find_first_of(std::string("\n\0", 2)) != std::string::npos)
    return;
  {
    auto& t = Titles();
    std::lock_guard lock(t.mutex);
    // A title is kept once, however many windows announce it.
    if (std::find(t.titles.begin(), t.titles.end(), title) != t.titles.end()) return;
    t.titles.push_back(title);
  }
  Channel& ch = TheChannel();
  std::lock_guard lock(ch.mutex);
  // Titles has been released by now, which keeps the lock order. Without a channel the title just
  // waits in the list.
  if (ch.socket >= 0) WriteTitleFileLocked(ChannelFolderUtf8());
}

void WithdrawWindowTitle(const std::wstring& title) {
  {
    auto& t = Titles();
    std::lock_guard lock(t.mutex);
    // One withdrawal removes the title even if it was announced several times.
    std::erase(t.titles, title);
  }
  Channel& ch = TheChannel();
  std::lock_guard lock(ch.mutex);
  if (ch.socket >= 0) WriteTitleFileLocked(ChannelFolderUtf8());
}

// The same pair always gives the same handle, and an unknown pair is added at the end. Index 2
// becomes 0x40000005.
HWND PeerWindow(const std::wstring& channelName, const std::wstring& title) {
  auto& t = Peers();
  std::lock_guard lock(t.mutex);
  std::size_t index = 0;
  while (index < t.peers.size() && t.peers[index] != std::make_pair(channelName, title)) ++index;
  if (index == t.peers.size()) t.peers.emplace_back(channelName, title);
  return reinterpret_cast<HWND>(kPeerBase + 2 * index);
}

bool IsPeerWindow(HWND hwnd) { return PeerOf(hwnd, nullptr, nullptr); }

std::wstring PeerWindowName(HWND hwnd) {
  std::wstring name;
  std::wstring title;
  if (!PeerOf(hwnd, &name, &title)) return std::wstring();
  // Reads "1234/Main" for a window titled "Main" of channel 1234, or just "1234" for a peer
  // without a title.
  return title.empty() ? name : name + L"/" + title;
}

std::wstring OwnChannelName() { return FromUtf8(OwnName()); }

// Returns an empty string for a frame that breaks a limit. Sender "1234", title "Main" and 3 bytes
// of data make 1 + 1 + 4 + 1 + 4 + 8 + 4 + 3 = 26 bytes.
std::string EncodeCopyDataFrame(const CopyDataFrame& frame) {
  const std::string sender = ToUtf8(frame.sender);
  const std::string title = ToUtf8(frame.title);
  if (sender.size() > kMaxSenderBytes || !AllDigits(sender)) return std::string();
  if (title.empty() || title.size() > kMaxNameBytes || title.find('\0') != std::string::npos) return std::string();
  if (frame.bytes.size() > kMaxChannelCopyDataBytes) return std::string();
  std::string out;
  out.push_back('\0');
  out.push_back(static_cast<char>(sender.size()));
  out += sender;
  out.push_back(static_cast<char>(title.size()));
  out += title;
  PutNumber(out, static_cast<std::uint64_t>(frame.dwData));
  // The cast loses nothing, because the data was checked against the channel's limit above.
  PutSize(out, static_cast<std::uint32_t>(frame.bytes.size()));
  out += frame.bytes;
  return out;
}

// Each length is checked against size before the field it describes is read, so a short or false
// frame is never read past its end. For a sender of 4 bytes and a title of 4, titleAt is 7,
// numbersAt 11 and bytesAt 23.
bool DecodeCopyDataFrame(const void* data, std::size_t size, CopyDataFrame* out) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (!p || size < 2 || p[0] != 0) return false;
  const std::size_t s = p[1];
  // The extra byte is the title's length, which is read next.
  if (s == 0 || s > kMaxSenderBytes || size < 2 + s + 1) return false;
  const std::string sender(reinterpret_cast<const char*>(p + 2), s);
  const std::size_t t = p[2 + s];
  const std::size_t titleAt = 3 + s;
  if (t == 0 || size < titleAt + t + kNumberBytes + kSizeBytes) return false;
  const std::string title(reinterpret_cast<const char*>(p + titleAt), t);
  const std::size_t numbersAt = titleAt + t;
  const std::uint64_t dwData = GetNumber(p + numbersAt);
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < kSizeBytes; ++i) n |= static_cast<std::uint32_t>(p[numbersAt + kNumberBytes + i]) << (8 * i);
  const std::size_t bytesAt = numbersAt + kNumberBytes + kSizeBytes;
  // The size must match exactly; 3 bytes of data from offset 23 need a frame of 26, and trailing
  // bytes are refused.
  if (n > kMaxChannelCopyDataBytes || size != bytesAt + n) return false;
  if (!AllDigits(sender) || title.find('\0') != std::string::npos) return false;
  // Written only after every check has passed, so a refused frame leaves out unchanged. A null out
  // just validates.
  if (out) {
    out->sender = FromUtf8(sender);
    out->title = FromUtf8(title);
    out->dwData = static_cast<ULONG_PTR>(dwData);
    out->bytes.assign(reinterpret_cast<const char*>(p + bytesAt), n);
  }
  return true;
}

}  // namespace platform

namespace platform::detail {

HWND FindPeerWindow(const std::wstring& title) {
  const std::string folder = ChannelFolderUtf8();
  const std::string wanted = ToUtf8(title);
  if (folder.empty() || wanted.empty() || !ChannelFolderUsable(folder)) return nullptr;
  const std::string own = OwnName();
  // The best name so far. Shorter names rank first and text decides between equal lengths, so "99"
  // comes before "100" as it would by number.
  std::string found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      const std::string entry = e->d_name;
      constexpr std::string_view kSuffix = ".titles";
      // The entry must be longer than the suffix, or no name would be left.
      if (entry.size() <= kSuffix.size() || !entry.ends_with(kSuffix)) continue;
      const std::string name = entry.substr(0, entry.size() - kSuffix.size());
      if (!AllDigits(name) || name == own) continue;
      // The lowest channel name wins, so every search gives the same peer.
      if (!found.empty() && (name.size() > found.size() || (name.size() == found.size() && name > found))) continue;
      struct stat st {};
      // A title file without a socket beside it belongs to no reachable channel.
      if (::lstat((folder + name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
      const int fd = ::open((folder + entry).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      std::string text(64 * 1024, '\0');
      // A single read of up to 64 KiB; titles further back in the file are not seen.
      const ssize_t got = ::read(fd, text.data(), text.size());
      ::close(fd);
      if (got <= 0) continue;
      text.resize(static_cast<std::size_t>(got));
      std::size_t at = 0;
      while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // The whole line has to match byte for byte, including case.
        if (text.compare(at, end - at, wanted) == 0 && end - at == wanted.size()) {
          found = name;
          break;
        }
        at = end + 1;
      }
    }
    ::closedir(dir);
  }
  // Only the winner gets an entry in the peer table.
  return found.empty() ? nullptr : platform::PeerWindow(FromUtf8(found), title);
}

// The result is 1 when the peer's socket took the datagram, and not what its window returned. This
// does not wait for the message to be handled.
LRESULT SendToPeer(HWND peer, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::wstring name;
  std::wstring title;
  if (!PeerOf(peer, &name, &title)) return 0;
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Without a title there is no window to address. Null lpData is accepted only when cbData is
    // 0.
    if (!cds || title.empty() || cds->cbData > kMaxChannelCopyDataBytes || (cds->cbData && !cds->lpData)) return 0;
    platform::CopyDataFrame frame;
    frame.sender = platform::OwnChannelName();
    frame.title = title;
    frame.dwData = cds->dwData;
    if (cds->cbData) frame.bytes.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    const std::string bytes = platform::EncodeCopyDataFrame(frame);
    return !bytes.empty() && SendToChannel(ToUtf8(name), bytes) ? 1 : 0;
  }
  // A message whose registered name comes back empty gives an empty frame, and the result is 0.
  const std::string frame = NamedFrame(platform::RegisteredMessageName(msg), wParam, lParam);
  return !frame.empty() && SendToChannel(ToUtf8(name), frame) ? 1 : 0;
}

}  // namespace platform::detail

namespace platform {

void WatchTerminationSignals(std::function<void(int)> onSignal) {
  SignalWatch& w = TheSignalWatch();
  std::lock_guard lock(w.mutex);
  w.callback = std::move(onSignal);
  // While a watch is running, a further call only replaces the callback.
  if (w.thread.joinable()) return;
  if (::pipe2(w.pipe, O_CLOEXEC) != 0) return;
  // Set before the handlers are installed, so the first signal already finds the pipe.
  g_signalWriteFd = w.pipe[1];
  struct sigaction sa {};
  sa.sa_handler = &OnSessionSignal;
  sigemptyset(&sa.sa_mask);
  // System calls that can be restarted go on after the handler instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  const int readFd = w.pipe[0];
  // The callback runs on this thread and not in the signal handler, so it may lock and allocate.
  w.thread = std::thread([readFd] {
    for (;;) {
      unsigned char b = 0;
      const ssize_t r = ::read(readFd, &b, 1);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || b == 0) return;  // 0: the stop request
      std::function<void(int)> cb;
      {
        // The callback is copied under the lock and called without it, so it may itself install
        // another one. It must not stop the watch, since that would make this thread join itself.
        std::lock_guard l(TheSignalWatch().mutex);
        cb = TheSignalWatch().callback;
      }
      if (cb) cb(b);
    }
  });
}

void StopWatchingTerminationSignals() {
  SignalWatch& w = TheSignalWatch();
  std::thread thread;
  {
    std::lock_guard lock(w.mutex);
    if (!w.thread.joinable()) return;
    struct sigaction sa {};
    // The default action comes back before the pipe is given up, so a signal arriving from here on
    // acts as if unwatched.
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    g_signalWriteFd = -1;
    const unsigned char stop = 0;
    // Signals already in the pipe are read ahead of this byte and still reach the callback.
    [[maybe_unused]] ssize_t r = ::write(w.pipe[1], &stop, 1);
    // Taken out so that the join can happen without the mutex, which the thread needs to fetch the
    // callback; holding it here could deadlock.
    thread = std::move(w.thread);
  }
  thread.join();
  // The pipe is closed only now, when its reader is known to have ended.
  std::lock_guard lock(w.mutex);
  ::close(w.pipe[0]);
  ::close(w.pipe[1]);
  w.pipe[0] = w.pipe[1] = -1;
  w.callback = nullptr;
}

}  // namespace platform
