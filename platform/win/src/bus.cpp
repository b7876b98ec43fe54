/*
 * Runs a private D-Bus connection on its own thread. Connect opens it and Start launches the loop,
 * which runs posted work, dispatches messages, flushes output and then sleeps in poll. Post queues
 * a function under the mutex and signals an eventfd to end that sleep. Stop joins the thread
 * before releasing what the loop uses; Connect and the destructor both begin with it.
 */
#include "platform/win/winbus.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// $DBUS_SESSION_BUS_ADDRESS, else the user's bus socket "$XDG_RUNTIME_DIR/bus" when it exists.
std::string SessionBusAddress() {
  // An empty variable counts as unset.
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  const std::string path = std::string(runtime) + "/bus";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  return "unix:path=" + path;
}

}  // namespace

struct MessageBusLoop::State {
  DBusConnection* conn = nullptr;
  std::string error;
  int wake = -1;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  std::mutex mutex;  // guards work
  std::deque<std::function<void()>> work;
  std::function<void()> onDisconnected;

  // An eventfd adds up its writes, so several wakes before the loop reads it merge into one.
  void Wake() const {
    const std::uint64_t one = 1;
    if (wake >= 0) (void)!::write(wake, &one, sizeof(one));
  }

  // The queue is swapped out and run without the lock, so a work item may call Post; what it adds
  // runs on the next pass.
  void RunWork() {
    std::deque<std::function<void()>> todo;
    {
      std::lock_guard lock(mutex);
      todo.swap(work);
    }
    for (auto& w : todo) w();
  }

  void Loop() {
    int fd = -1;
    bool connected = dbus_connection_get_unix_fd(conn, &fd);
    while (connected && !stop) {
      RunWork();
      while (dbus_connection_dispatch(conn) == DBUS_DISPATCH_DATA_REMAINS) {
      }
      dbus_connection_flush(conn);  // may read as well
      if (stop) break;
      // Messages already read by the flush no longer make the socket readable, so sleeping in poll
      // now could leave them waiting.
      if (dbus_connection_get_dispatch_status(conn) == DBUS_DISPATCH_DATA_REMAINS) continue;
      pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
      if (p[1].revents & POLLIN) {
        std::uint64_t n = 0;
        (void)!::read(wake, &n, sizeof(n));
      }
      // Any event counts, hang-ups and errors included, so a lost connection is noticed here. The
      // timeout of 0 keeps the call from blocking.
      if (p[0].revents) connected = dbus_connection_read_write(conn, 0) && dbus_connection_get_is_connected(conn);
    }
    // Runs on the loop's thread, so the callback must not call Stop, which would join its own
    // thread.
    if (!connected && !stop && onDisconnected) onDisconnected();
    running = false;
  }
};

MessageBusLoop::MessageBusLoop() : m_state(std::make_unique<State>()) {}
MessageBusLoop::~MessageBusLoop() { Stop(); }

bool MessageBusLoop::Connect(BusKind kind, const std::string& address) {
  Stop();
  dbus_threads_init_default();
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = nullptr;
  if (!address.empty()) {
    c = dbus_connection_open_private(address.c_str(), &err);
    // Opening by address does not register with the bus, unlike dbus_bus_get_private. A private
    // connection must be closed before its last unref.
    if (c && !dbus_bus_register(c, &err)) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
      c = nullptr;
    }
  } else if (kind == BusKind::kSystem) {
    c = dbus_bus_get_private(DBUS_BUS_SYSTEM, &err);
  } else {
    // The session bus only where the session names one: never an autolaunched bus of our own.
    const std::string session = SessionBusAddress();
    if (!session.empty()) {
      m_state->error.clear();
      dbus_error_free(&err);
      // Recurses once at most: the address is now non-empty, so the first branch takes it.
      return Connect(kind, session);
    }
  }
  m_state->error = dbus_error_is_set(&err) ? err.message : (c ? "" : "no bus address");
  dbus_error_free(&err);
  if (!c) return false;
  // libdbus otherwise ends the process when a bus connection drops.
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  m_state->conn = c;
  return true;
}

DBusConnection* MessageBusLoop::Connection() const { return m_state->conn; }
const std::string& MessageBusLoop::Error() const { return m_state->error; }
bool MessageBusLoop::Running() const { return m_state->running; }

void MessageBusLoop::Start(std::function<void()> onDisconnected) {
  State& s = *m_state;
  if (!s.conn || s.thread.joinable()) return;
  s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s.wake < 0) return;
  s.onDisconnected = std::move(onDisconnected);
  s.stop = false;
  // Set before the thread exists, so an immediate Post is accepted and a quick exit of the loop is
  // not overwritten.
  s.running = true;
  s.thread = std::thread([&s] { s.Loop(); });
}

// True means queued, not run: Stop discards work still waiting.
bool MessageBusLoop::Post(std::function<void()> work) {
  State& s = *m_state;
  if (!s.running) return false;
  {
    std::lock_guard lock(s.mutex);
    s.work.push_back(std::move(work));
  }
  s.Wake();
  return true;
}

void MessageBusLoop::Stop() {
  State& s = *m_state;
  s.stop = true;
  s.Wake();
  if (s.thread.joinable()) s.thread.join();
  s.running = false;
  {
    std::lock_guard lock(s.mutex);
    s.work.clear();
  }
  if (s.wake >= 0) ::close(s.wake);
  s.wake = -1;
  if (s.conn) {
    dbus_connection_close(s.conn);
    dbus_connection_unref(s.conn);
  }
  s.conn = nullptr;
}

}  // namespace platform
