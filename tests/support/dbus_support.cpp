#include "tests/support/dbus_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/dui/sni/sni_tray.h"

// After the platform headers: libdbus defines TRUE and FALSE as macros unless they exist.
#include <dbus/dbus.h>  // NOLINT(build/include_order)

namespace test_support {

namespace {

using platform::dui::sni::kItemInterface;
using platform::dui::sni::kItemPath;
using platform::dui::sni::kProperties;
using platform::dui::sni::kWatcherName;
using platform::dui::sni::kWatcherPath;

// Owns one reference to a message and drops it at the end of the scope. Null is allowed, so a
// failed call's reply can be wrapped directly; copying is off because two owners would unref
// twice.
struct Message {
  DBusMessage* m = nullptr;
  explicit Message(DBusMessage* msg) : m(msg) {}
  ~Message() {
    if (m) dbus_message_unref(m);
  }
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
};

// A method call from a short-lived private connection; the reply (null on an error).
DBusMessage* CallBlocking(const std::string& address, DBusMessage* call) {
  // The caller keeps its reference to the call and receives one to the reply. Each step runs only
  // if the one before it succeeded, so err is filled at most once.
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
  DBusMessage* reply = nullptr;
  if (c && dbus_bus_register(c, &err)) reply = dbus_connection_send_with_reply_and_block(c, call, 5000, &err);
  dbus_error_free(&err);
  if (c) {
    // libdbus requires a private connection to be closed before its last reference is dropped.
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
  return reply;
}

void AppendBoolVariant(DBusMessageIter* it, bool value) {
  DBusMessageIter v;
  // libdbus reads a 32-bit dbus_bool_t through the pointer, so the address of a one-byte bool
  // would not do.
  dbus_bool_t b = value;
  dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "b", &v);
  dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b);
  dbus_message_iter_close_container(it, &v);
}

// Runs on the dispatch thread, with data being the watcher given at registration. Calls it does
// not recognize are returned as not handled, which leaves the error reply to libdbus.
DBusHandlerResult WatcherHandler(DBusConnection* c, DBusMessage* m, void* data) {
  auto* self = static_cast<FakeTrayWatcher*>(data);
  if (dbus_message_is_method_call(m, kWatcherName, "RegisterStatusNotifierItem")) {
    const char* service = nullptr;
    if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID)) {
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    // Both strings point into the message and are copied here. The item is recorded before the
    // reply is sent, so a caller that has its reply is already in Items().
    self->RecordItem({service, dbus_message_get_sender(m) ? dbus_message_get_sender(m) : ""});
    Message reply(dbus_message_new_method_return(m));
    dbus_connection_send(c, reply.m, nullptr);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  if (dbus_message_is_method_call(m, kProperties, "Get")) {
    const char* iface = nullptr;
    const char* name = nullptr;
    dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    // Only the property name decides; the interface argument is read but not compared. Missing
    // arguments leave name null and get the same error reply.
    if (!name || std::strcmp(name, "IsStatusNotifierHostRegistered") != 0) {
      Message reply(dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property"));
      dbus_connection_send(c, reply.m, nullptr);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    Message reply(dbus_message_new_method_return(m));
    DBusMessageIter it;
    dbus_message_iter_init_append(reply.m, &it);
    AppendBoolVariant(&it, self->HostRegistered());
    dbus_connection_send(c, reply.m, nullptr);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

}  // namespace

// PrivateBus ----------------------------------------------------------------------------------

PrivateBus::PrivateBus() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Taken before the fork so the child can tell whether its parent died before prctl took effect.
  // The death signal follows the thread that forked, so the bus has to be built on a thread that
  // outlives it.
  const pid_t parent = ::getpid();
  char arg0[] = "dbus-daemon";
  char arg1[] = "--session";
  char arg2[] = "--nofork";
  char arg3[] = "--nopidfile";
  // The number has to match the descriptor onto which the child duplicates the pipe's write end.
  char arg4[] = "--print-address=3";
  char* argv[] = {arg0, arg1, arg2, arg3, arg4, nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls here: the test process may run threads.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(fds[1], 3);
    if (devnull >= 0) ::dup2(devnull, 2);
    ::execvp(argv[0], argv);
    ::_exit(127);
  }
  ::close(fds[1]);
  if (devnull >= 0) ::close(devnull);
  if (pid < 0) {
    ::close(fds[0]);
    return;
  }
  // Stored before the address is known, so the destructor also stops a daemon that never reported
  // one.
  m_pid = pid;
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // Waits in slices of 200 ms so that the 20-second deadline is checked again while the daemon
    // is silent.
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(fds[0], buf, sizeof(buf));
    // The parent closed its own write end, so a daemon that exits early shows up here as end of
    // file instead of using up the deadline.
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  // Only a complete line counts; a partial one leaves the address empty and Ok() false.
  const auto nl = line.find('\n');
  if (nl != std::string::npos) m_address = line.substr(0, nl);
}

PrivateBus::~PrivateBus() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    // Waiting reaps the child, so no zombie stays behind and the daemon is gone when the
    // destructor returns.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
}

// BusParty ------------------------------------------------------------------------------------

BusParty::~BusParty() { Disconnect(); }

bool BusParty::Connect(const std::string& address, const std::string& wellKnownName) {
  // Has to come before the connection is used, since the test thread and the dispatch thread share
  // it.
  dbus_threads_init_default();
  DBusError err;
  dbus_error_init(&err);
  m_conn = dbus_connection_open_private(address.c_str(), &err);
  bool ok = m_conn && dbus_bus_register(m_conn, &err);
  // With this flag on, libdbus would end the whole test process when the bus goes away.
  if (ok) dbus_connection_set_exit_on_disconnect(m_conn, FALSE);
  if (ok && !wellKnownName.empty()) {
    // Without queueing, a name that is already taken makes Connect fail at once instead of leaving
    // this party in line for it.
    ok = dbus_bus_request_name(m_conn, wellKnownName.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) ==
         DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
  }
  dbus_error_free(&err);
  if (!ok) Disconnect();
  return ok;
}

std::string BusParty::UniqueName() const {
  const char* n = m_conn ? dbus_bus_get_unique_name(m_conn) : nullptr;
  return n ? n : "";
}

void BusParty::StartDispatch() {
  // Cleared before the thread starts, so dispatching can be started again after a stop. The 20 ms
  // limit on each round bounds how long a stop waits when no message arrives.
  m_stop = false;
  m_thread = std::thread([this] {
    while (!m_stop && dbus_connection_read_write_dispatch(m_conn, 20)) {
    }
  });
}

void BusParty::StopDispatch() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

// The thread is joined first because it uses m_conn without a lock. The watcher's destructor makes
// this call itself: its handler touches members that no longer exist once the base destructor
// runs.
void BusParty::Disconnect() {
  StopDispatch();
  if (!m_conn) return;
  dbus_connection_close(m_conn);
  dbus_connection_unref(m_conn);
  m_conn = nullptr;
}

// FakeTrayWatcher -----------------------------------------------------------------------------

FakeTrayWatcher::~FakeTrayWatcher() { Disconnect(); }

bool FakeTrayWatcher::Start(const std::string& address, bool hostRegistered) {
  // The flag is set before the name is taken and the object path is registered before dispatching
  // starts, so the first call served finds both the handler and the right answer.
  m_hostRegistered = hostRegistered;
  if (!Connect(address, kWatcherName)) return false;
  static const DBusObjectPathVTable vtable = {nullptr, &WatcherHandler, nullptr, nullptr, nullptr, nullptr};
  if (!dbus_connection_register_object_path(Connection(), kWatcherPath, &vtable, this)) return false;
  m_address = address;
  StartDispatch();
  return true;
}

void FakeTrayWatcher::SetHostRegistered(bool registered) {
  // Stored before the signal goes out, so a client that reads the property in response gets the
  // new value.
  m_hostRegistered = registered;
  Message signal(dbus_message_new_signal(
      kWatcherPath, kWatcherName, registered ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered"));
  dbus_connection_send(Connection(), signal.m, nullptr);
  dbus_connection_flush(Connection());
}

void FakeTrayWatcher::RecordItem(RegisteredItem item) {
  std::lock_guard lock(m_mutex);
  m_items.push_back(std::move(item));
}

std::vector<RegisteredItem> FakeTrayWatcher::Items() {
  std::lock_guard lock(m_mutex);
  return m_items;
}

// Counts registrations since the watcher was created, repeated ones included, because entries are
// never removed. A count of 0 succeeds at once.
bool FakeTrayWatcher::WaitForItems(std::size_t count, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Items().size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Blocks the calling thread for up to 5 seconds, so the item has to answer from another thread or
// process. The call arrives under a fresh unique name, not the watcher's.
bool FakeTrayWatcher::CallItem(const std::string& service, const std::string& method, int x, int y) {
  Message call(dbus_message_new_method_call(service.c_str(), kItemPath, kItemInterface, method.c_str()));
  dbus_int32_t ix = x;
  dbus_int32_t iy = y;
  dbus_message_append_args(call.m, DBUS_TYPE_INT32, &ix, DBUS_TYPE_INT32, &iy, DBUS_TYPE_INVALID);
  Message reply(CallBlocking(m_address, call.m));
  return reply.m != nullptr;
}

namespace {

// The variant of the item's property, read into it; null reply when there is none.
DBusMessage* GetProperty(const std::string& address, const std::string& service, const char* name,
                         DBusMessageIter* variant) {
  DBusMessage* call = dbus_message_new_method_call(service.c_str(), kItemPath, kProperties, "Get");
  const char* iface = kItemInterface;
  dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  DBusMessage* reply = CallBlocking(address, call);
  dbus_message_unref(call);
  if (!reply) return nullptr;
  DBusMessageIter it;
  if (!dbus_message_iter_init(reply, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT) {
    dbus_message_unref(reply);
    return nullptr;
  }
  // The iterator points into the reply, so the caller has to hold the reply for as long as it
  // reads the variant.
  dbus_message_iter_recurse(&it, variant);
  return reply;
}

}  // namespace

std::string FakeTrayWatcher::StringProperty(const std::string& service, const std::string& name) {
  DBusMessageIter v;
  Message reply(GetProperty(m_address, service, name.c_str(), &v));
  // The marker tells a missing or non-string property from one that is present but empty.
  if (!reply.m || dbus_message_iter_get_arg_type(&v) != DBUS_TYPE_STRING) return "<none>";
  const char* s = nullptr;
  dbus_message_iter_get_basic(&v, &s);
  return s ? s : "";
}

bool FakeTrayWatcher::IconPixmap(const std::string& service, int* width, int* height,
                                 std::vector<std::uint8_t>* data) {
  DBusMessageIter v;
  Message reply(GetProperty(m_address, service, "IconPixmap", &v));
  if (!reply.m || dbus_message_iter_get_arg_type(&v) != DBUS_TYPE_ARRAY) return false;
  DBusMessageIter array;
  dbus_message_iter_recurse(&v, &array);
  // An empty array has no struct at its start and ends here, with the outputs untouched.
  if (dbus_message_iter_get_arg_type(&array) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter st;
  dbus_message_iter_recurse(&array, &st);
  dbus_int32_t w = 0;
  dbus_int32_t h = 0;
  dbus_message_iter_get_basic(&st, &w);
  dbus_message_iter_next(&st);
  dbus_message_iter_get_basic(&st, &h);
  dbus_message_iter_next(&st);
  if (dbus_message_iter_get_arg_type(&st) != DBUS_TYPE_ARRAY) return false;
  DBusMessageIter bytes;
  dbus_message_iter_recurse(&st, &bytes);
  const unsigned char* p = nullptr;
  int n = 0;
  dbus_message_iter_get_fixed_array(&bytes, &p, &n);
  *width = w;
  *height = h;
  // p points into the reply's memory, so the bytes are copied before the reply is released. n
  // counts bytes: a 16 x 16 picture at four bytes a pixel gives 1024.
  data->assign(p, p + n);
  return true;
}

// FakeLoginManager ----------------------------------------------------------------------------

bool FakeLoginManager::Start(const std::string& address) { return Connect(address, "org.freedesktop.login1"); }

namespace {
void SendPrepareForSleep(DBusConnection* c, bool sleeping) {
  Message signal(dbus_message_new_signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep"));
  dbus_bool_t b = sleeping;
  dbus_message_append_args(signal.m, DBUS_TYPE_BOOLEAN, &b, DBUS_TYPE_INVALID);
  dbus_connection_send(c, signal.m, nullptr);
  // Sending only queues the signal. The flush writes it out, which matters when the connection
  // closes right afterwards, as it does in SendSpoofedPrepareForSleep.
  dbus_connection_flush(c);
}
}  // namespace

void FakeLoginManager::PrepareForSleep(bool sleeping) { SendPrepareForSleep(Connection(), sleeping); }

void SendSpoofedPrepareForSleep(const std::string& address, bool sleeping) {
  BusParty party;
  if (party.Connect(address)) SendPrepareForSleep(party.Connection(), sleeping);
}

}  // namespace test_support
