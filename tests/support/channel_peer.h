// Another program on the message channel, for tests: a private channel folder, and a peer that
// owns a socket of its own in it, announces window titles, records the frames that reach it and
// sends named and copy-data frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/winsession.h"

namespace test_support {

// Points $XDG_RUNTIME_DIR at a fresh private folder for the test's life and puts the old value
// back afterwards. The channel folder lies inside it.
class ScopedChannelFolder {
 public:
  ScopedChannelFolder();
  ~ScopedChannelFolder();
  ScopedChannelFolder(const ScopedChannelFolder&) = delete;
  ScopedChannelFolder& operator=(const ScopedChannelFolder&) = delete;
  const std::string& RuntimeFolder() const { return m_folder; }

 private:
  std::string m_folder;
  std::string m_old;
  bool m_hadOld = false;
};

// A named frame as the peer received it.
struct NamedFrame {
  std::string name;
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;
};

class ChannelPeer {
 public:
  // Binds the socket "<name>" (decimal digits) in the channel folder; receiveBuffer > 0 makes the
  // socket's receive buffer that small (a peer that soon stops taking frames).
  explicit ChannelPeer(std::string name, int receiveBuffer = 0);
  ~ChannelPeer();
  ChannelPeer(const ChannelPeer&) = delete;
  ChannelPeer& operator=(const ChannelPeer&) = delete;

  bool Bound() const { return m_socket >= 0; }
  const std::string& Name() const { return m_name; }
  // Lists the titles in "<name>.titles" as a process does while its channel runs.
  void Announce(const std::vector<std::string>& titles);

  // Takes every frame waiting now, then waits (real time) up to timeoutMs for more while fewer
  // than `atLeast` frames were taken in this call. Returns the number taken.
  int Receive(int atLeast, int timeoutMs);
  const std::vector<platform::CopyDataFrame>& CopyData() const { return m_copies; }
  const std::vector<NamedFrame>& Named() const { return m_named; }
  // Frames that were neither (kept raw).
  const std::vector<std::string>& Other() const { return m_other; }

  // Sends raw bytes, a copy-data frame (sender: this peer's name) or a named frame to the
  // socket of a channel name; true when the socket took them.
  bool SendBytes(const std::string& channelName, const std::string& bytes);
  bool SendCopyData(const std::string& channelName, const std::wstring& title, ULONG_PTR dwData, const std::string& bytes);
  bool SendNamed(const std::string& channelName, const std::string& name, std::uint64_t wParam, std::uint64_t lParam);

 private:
  std::string m_name;
  std::string m_folder;
  int m_socket = -1;
  std::vector<platform::CopyDataFrame> m_copies;
  std::vector<NamedFrame> m_named;
  std::vector<std::string> m_other;
};

}  // namespace test_support
