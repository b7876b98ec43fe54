#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/win/winmsg.h"
#include "platform/win/winsession.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kNumberBytes = 8;

void Trace(const std::string& text) { OutputDebugStringA((text + "\n").c_str()); }

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && runtime[0] == '/' ? std::string(runtime) : std::string();
}

std::string ChannelFolderUtf8() {
  const std::string runtime = RuntimeFolder();
  return runtime.empty() ? std::string() : runtime + "/pellix-messages/";
}

// The folder exists (made 0700 when missing), belongs to this user and is closed to others.
bool ChannelFolderUsable(const std::string& folder) {
  const std::string path = folder.substr(0, folder.size() - 1);
  ::mkdir(path.c_str(), 0700);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    Trace("message channel: " + path + " is not this user's private folder; not used");
    return false;
  }
  return true;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

void PutNumber(std::string& out, std::uint64_t v) {
  for (std::size_t i = 0; i < kNumberBytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t GetNumber(const unsigned char* p) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < kNumberBytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

std::wstring Upper(std::wstring s) {
  for (auto& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return s;
}

// The receiver of this process.
struct Channel {
  std::mutex mutex;  // guards the fields below against Start and Stop racing
  int socket = -1;
  int stopPipe[2] = {-1, -1};
  std::string path;
  std::vector<std::wstring> allowed;  // upper-cased
  std::thread thread;
};
Channel& TheChannel() {
  static auto* c = new Channel;
  return *c;
}

// One datagram: checked, then posted under this process's number for its name.
void Deliver(const unsigned char* data, std::size_t size, const ucred* cred, const std::vector<std::wstring>& allowed) {
  if (!cred || cred->uid != ::getuid()) {
    Trace("message channel: a frame from another user was dropped");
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
  for (const auto& a : allowed) ok = ok || a == Upper(name);
  if (!ok) {
    Trace("message channel: a frame of \"" + nameUtf8 + "\" is not one other programs may send; dropped");
    return;
  }
  const UINT id = RegisterWindowMessageW(name.c_str());
  const auto wParam = static_cast<WPARAM>(GetNumber(data + 1 + n));
  const auto lParam = static_cast<LPARAM>(GetNumber(data + 1 + n + kNumberBytes));
  PostMessageW(HWND_BROADCAST, id, wParam, lParam);
}

void ReceiveLoop(int sock, int stopFd, std::vector<std::wstring> allowed) {
  unsigned char buffer[1 + kMaxNameBytes + 2 * kNumberBytes + 1];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  for (;;) {
    pollfd fds[2] = {{sock, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    iovec iov{buffer, sizeof(buffer)};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    const ssize_t got = ::recvmsg(sock, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got < 0) continue;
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
  std::mutex mutex;
  std::function<void(int)> callback;
  std::thread thread;
  int pipe[2] = {-1, -1};
};
SignalWatch& TheSignalWatch() {
  static auto* w = new SignalWatch;
  return *w;
}
std::atomic<int> g_signalWriteFd{-1};

void OnSignal(int sig) {
  const int fd = g_signalWriteFd.load();
  if (fd >= 0) {
    const unsigned char b = static_cast<unsigned char>(sig);
    const int saved = errno;
    [[maybe_unused]] ssize_t r = ::write(fd, &b, 1);
    errno = saved;
  }
}

}  // namespace

long BroadcastSystemMessageW(DWORD, DWORD*, UINT msg, WPARAM wParam, LPARAM lParam) {
  PostMessageW(HWND_BROADCAST, msg, wParam, lParam);
  const std::wstring name = platform::RegisteredMessageName(msg);
  if (!name.empty()) platform::SendChannelFrame(name, wParam, lParam);
  return 1;
}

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
  if (ch.socket >= 0) return true;
  const std::string folder = ChannelFolderUtf8();
  if (folder.empty() || !ChannelFolderUsable(folder)) return false;
  const std::string path = folder + std::to_string(::getpid());
  sockaddr_un addr{};
  if (!MakeAddress(path, &addr)) return false;
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return false;
  const int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
  ::unlink(path.c_str());  // a socket left by an earlier process of the same id
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::pipe2(ch.stopPipe, O_CLOEXEC) != 0) {
    ::close(sock);
    return false;
  }
  ch.socket = sock;
  ch.path = path;
  ch.allowed.clear();
  for (const auto& name : allowList) ch.allowed.push_back(Upper(name));
  ch.thread = std::thread(ReceiveLoop, sock, ch.stopPipe[0], ch.allowed);
  return true;
}

void StopMessageChannel() {
  Channel& ch = TheChannel();
  std::lock_guard lock(ch.mutex);
  if (ch.socket < 0) return;
  [[maybe_unused]] ssize_t r = ::write(ch.stopPipe[1], "x", 1);
  if (ch.thread.joinable()) ch.thread.join();
  ::close(ch.socket);
  ::close(ch.stopPipe[0]);
  ::close(ch.stopPipe[1]);
  ::unlink(ch.path.c_str());
  ch.socket = -1;
  ch.stopPipe[0] = ch.stopPipe[1] = -1;
  ch.path.clear();
}

int SendChannelBytes(const std::string& bytes) {
  const std::string folder = ChannelFolderUtf8();
  if (folder.empty() || !ChannelFolderUsable(folder)) return 0;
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
  const std::string utf8 = ToUtf8(name);
  if (utf8.empty() || utf8.size() > kMaxNameBytes) return 0;
  std::string frame;
  frame.push_back(static_cast<char>(utf8.size()));
  frame += utf8;
  PutNumber(frame, static_cast<std::uint64_t>(wParam));
  PutNumber(frame, static_cast<std::uint64_t>(lParam));
  return SendChannelBytes(frame);
}

void WatchTerminationSignals(std::function<void(int)> onSignal) {
  SignalWatch& w = TheSignalWatch();
  std::lock_guard lock(w.mutex);
  w.callback = std::move(onSignal);
  if (w.thread.joinable()) return;
  if (::pipe2(w.pipe, O_CLOEXEC) != 0) return;
  g_signalWriteFd = w.pipe[1];
  struct sigaction sa {};
  sa.sa_handler = &OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  const int readFd = w.pipe[0];
  w.thread = std::thread([readFd] {
    for (;;) {
      unsigned char b = 0;
      const ssize_t r = ::read(readFd, &b, 1);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || b == 0) return;  // 0: the stop request
      std::function<void(int)> cb;
      {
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
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    g_signalWriteFd = -1;
    const unsigned char stop = 0;
    [[maybe_unused]] ssize_t r = ::write(w.pipe[1], &stop, 1);
    thread = std::move(w.thread);
  }
  thread.join();
  std::lock_guard lock(w.mutex);
  ::close(w.pipe[0]);
  ::close(w.pipe[1]);
  w.pipe[0] = w.pipe[1] = -1;
  w.callback = nullptr;
}

}  // namespace platform
