// A private connection to a D-Bus message bus and the thread that serves it (libdbus-1).
//
// The thread sleeps in poll on the connection's socket and a wake-up descriptor: it dispatches
// what arrives (object-path handlers and filters run on it) and runs the work posted to it, so
// that every use of the connection after Start happens on that one thread. Nothing wakes it while
// the bus is quiet.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct DBusConnection;

namespace platform {

enum class BusKind { kSession, kSystem };

class MessageBusLoop {
 public:
  MessageBusLoop();
  ~MessageBusLoop();
  MessageBusLoop(const MessageBusLoop&) = delete;
  MessageBusLoop& operator=(const MessageBusLoop&) = delete;

  // Opens a private connection: to address, or when it is empty to the bus of that kind (the
  // session bus of $DBUS_SESSION_BUS_ADDRESS, the system bus). False when the bus cannot be
  // reached; the reason is in Error().
  bool Connect(BusKind kind, const std::string& address = {});
  DBusConnection* Connection() const;
  const std::string& Error() const;

  // Starts the thread; onDisconnected runs on it once if the bus goes away.
  void Start(std::function<void()> onDisconnected = {});
  // Runs work on the bus thread; false when the thread is not running.
  bool Post(std::function<void()> work);
  // Ends the thread (joined) and closes the connection. Idempotent.
  void Stop();
  bool Running() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace platform
