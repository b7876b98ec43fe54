/*
 * Stands in for a second process on a datagram channel whose folder is found through
 * XDG_RUNTIME_DIR. The scoped folder has to exist before a peer is built, because a peer reads the
 * variable once, in its constructor, and keeps the path. Its socket file, its titles file and the
 * sockets it sends to are then names inside that folder. Receiving drains the socket and sorts
 * frames into three lists that grow across calls, while the send methods build a frame and pass it
 * through SendBytes.
 */
#include "tests/support/channel_peer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/win/winshell.h"

namespace test_support {

namespace {

std::string ChannelFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime ? std::string(runtime) + "/pellix-messages/" : std::string();
}

bool Address(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // The path must leave room for a closing zero, which the memset supplies: with the 108-byte
  // sun_path of Linux, 107 bytes fit and 108 are refused.
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

// Reads eight bytes, lowest first, whatever the host's byte order: 34 12 followed by six zeros
// gives 0x1234. SendNamed writes its numbers the same way.
std::uint64_t Number(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

ScopedChannelFolder::ScopedChannelFolder() {
  // The old value is copied before setenv runs, since setenv may invalidate the pointer that
  // getenv returned.
  if (const char* v = std::getenv("XDG_RUNTIME_DIR")) m_hadOld = true, m_old = v;
  char pattern[] = "/tmp/pellix-channel-XXXXXX";
  if (const char* made = ::mkdtemp(pattern)) m_folder = made;
  ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
  ::mkdir((m_folder + "/pellix-messages").c_str(), 0700);
}

ScopedChannelFolder::~ScopedChannelFolder() {
  if (m_hadOld)
    ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  if (!m_folder.empty()) {
    // rmdir removes only empty folders, so the entries go first, then the inner folder, then the
    // outer one.
    const std::string channelFolder = m_folder + "/pellix-messages";
    // Only what the tests put there: sockets and title files.
    if (auto* dir = ::opendir(channelFolder.c_str())) {
      while (auto* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (entry != "." && entry != "..") ::unlink((channelFolder + "/" + entry).c_str());
      }
      ::closedir(dir);
    }
    ::rmdir(channelFolder.c_str());
    ::rmdir(m_folder.c_str());
  }
}

ChannelPeer::ChannelPeer(std::string name, int receiveBuffer) : m_name(std::move(name)), m_folder(ChannelFolder()) {
  sockaddr_un addr{};
  if (m_folder.empty() || !Address(m_folder + m_name, &addr)) return;
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return;
  const int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
  if (receiveBuffer > 0) ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  ::unlink((m_folder + m_name).c_str());
  // The unlink above clears a socket file left under this name, because bind fails on a path that
  // exists.
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(sock);
    return;
  }
  // Set only after a successful bind, so after an earlier failure Bound() is false and Receive and
  // SendBytes give up at once.
  m_socket = sock;
}

ChannelPeer::~ChannelPeer() {
  if (m_socket >= 0) ::close(m_socket);
  if (!m_folder.empty()) {
    ::unlink((m_folder + m_name).c_str());
    ::unlink((m_folder + m_name + ".titles").c_str());
  }
}

void ChannelPeer::Announce(const std::vector<std::string>& titles) {
  std::string text;
  for (const auto& t : titles) text += t + "\n";
  const std::string path = m_folder + m_name + ".titles";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t r = ::write(fd, text.data(), text.size());
  ::close(fd);
}

int ChannelPeer::Receive(int atLeast, int timeoutMs) {
  if (m_socket < 0) return 0;
  int taken = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    const ssize_t got = ::recv(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
    // An empty datagram gives 0, which still counts as a frame; a negative result means an empty
    // queue or an error.
    if (got >= 0) {
      ++taken;
      const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
      const auto size = static_cast<std::size_t>(got);
      platform::CopyDataFrame copy;
      // Named frames are tried only when copy-data decoding refuses the bytes. They hold a length
      // byte, the name and two 8-byte numbers: "AB" makes 1 + 2 + 16 = 19 bytes, with wParam at
      // offset 3 and lParam at 11.
      if (platform::DecodeCopyDataFrame(p, size, &copy)) {
        m_copies.push_back(std::move(copy));
      } else if (size >= 1 && p[0] != 0 && size == 1u + p[0] + 16u) {
        NamedFrame f;
        f.name.assign(buffer.data() + 1, p[0]);
        f.wParam = Number(p + 1 + p[0]);
        f.lParam = Number(p + 1 + p[0] + 8);
        m_named.push_back(f);
      } else {
        m_other.emplace_back(buffer.data(), size);
      }
      continue;
    }
    // Reached only when recv finds nothing more, so atLeast is no upper limit, and 0 drains the
    // queue without waiting.
    if (taken >= atLeast) return taken;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return taken;
    pollfd fd{m_socket, POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

bool ChannelPeer::SendBytes(const std::string& channelName, const std::string& bytes) {
  sockaddr_un addr{};
  if (m_socket < 0 || !Address(m_folder + channelName, &addr)) return false;
  // A datagram goes out whole or not at all. MSG_DONTWAIT turns a full receiver into a false
  // result instead of a blocked test.
  return ::sendto(m_socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                  sizeof(addr)) == static_cast<ssize_t>(bytes.size());
}

bool ChannelPeer::SendCopyData(const std::string& channelName, const std::wstring& title, ULONG_PTR dwData,
                               const std::string& bytes) {
  platform::CopyDataFrame frame;
  frame.sender = platform::FromUtf8(m_name);
  frame.title = title;
  frame.dwData = dwData;
  frame.bytes = bytes;
  const std::string encoded = platform::EncodeCopyDataFrame(frame);
  return !encoded.empty() && SendBytes(channelName, encoded);
}

bool ChannelPeer::SendNamed(const std::string& channelName, const std::string& name, std::uint64_t wParam,
                            std::uint64_t lParam) {
  std::string frame;
  frame.push_back(static_cast<char>(name.size()));
  frame += name;
  for (int i = 0; i < 8; ++i) frame.push_back(static_cast<char>((wParam >> (8 * i)) & 0xFF));
  for (int i = 0; i < 8; ++i) frame.push_back(static_cast<char>((lParam >> (8 * i)) & 0xFF));
  return SendBytes(channelName, frame);
}

}  // namespace test_support
