// Message-bus fixtures for tests: a private dbus-daemon that lives as long as the object, a
// stand-in for the tray's watcher (org.kde.StatusNotifierWatcher) that also calls into the items
// registered with it, and a stand-in login manager (org.freedesktop.login1) that sends
// PrepareForSleep. None of them touches the user's or the system's bus.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DBusConnection;

namespace test_support {

// A dbus-daemon of its own (session configuration, a socket under /tmp). Address() is empty when
// it could not be started.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& Address() const { return m_address; }
  bool Ok() const { return !m_address.empty(); }

 private:
  pid_t m_pid = -1;
  std::string m_address;
};

// A connection to a bus that a thread of its own dispatches (handlers run on that thread).
class BusParty {
 public:
  BusParty() = default;
  virtual ~BusParty();
  BusParty(const BusParty&) = delete;
  BusParty& operator=(const BusParty&) = delete;
  // Connects; owns wellKnownName when one is given. False when the bus or the name cannot be had.
  bool Connect(const std::string& address, const std::string& wellKnownName = {});
  // Closes the connection (the name goes with it) and ends the thread.
  void Disconnect();
  DBusConnection* Connection() const { return m_conn; }
  std::string UniqueName() const;

 protected:
  void StartDispatch();
  void StopDispatch();

 private:
  DBusConnection* m_conn = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

// One item as the watcher saw it registered.
struct RegisteredItem {
  std::string service;  // the argument of RegisterStatusNotifierItem
  std::string sender;   // the unique name that called
};

class FakeTrayWatcher : public BusParty {
 public:
  ~FakeTrayWatcher() override;
  // Takes org.kde.StatusNotifierWatcher and serves /StatusNotifierWatcher.
  bool Start(const std::string& address, bool hostRegistered);
  // Changes IsStatusNotifierHostRegistered and sends StatusNotifierHostRegistered or
  // StatusNotifierHostUnregistered.
  void SetHostRegistered(bool registered);
  std::vector<RegisteredItem> Items();
  // Waits (up to timeoutMs of wall time) until count items have registered.
  bool WaitForItems(std::size_t count, int timeoutMs);

  // Calls into an item (its service name or unique name, path /StatusNotifierItem) from a
  // connection of the watcher's bus: method "Activate", "ContextMenu" ... with (x, y). False on an
  // error reply.
  bool CallItem(const std::string& service, const std::string& method, int x = 0, int y = 0);
  // The item's string property, and its IconPixmap's first picture (width, height, bytes).
  std::string StringProperty(const std::string& service, const std::string& name);
  bool IconPixmap(const std::string& service, int* width, int* height, std::vector<std::uint8_t>* data);

  // Used by the watcher's message handler.
  void RecordItem(RegisteredItem item);
  bool HostRegistered() const { return m_hostRegistered; }

 private:
  std::string m_address;
  std::mutex m_mutex;
  std::vector<RegisteredItem> m_items;
  std::atomic<bool> m_hostRegistered{false};
};

// The login manager's side of PrepareForSleep: owns org.freedesktop.login1 on the bus.
class FakeLoginManager : public BusParty {
 public:
  bool Start(const std::string& address);
  // Sends PrepareForSleep(sleeping) from /org/freedesktop/login1.
  void PrepareForSleep(bool sleeping);
};

// Sends the same signal from a connection that does not own the login manager's name.
void SendSpoofedPrepareForSleep(const std::string& address, bool sleeping);

}  // namespace test_support
