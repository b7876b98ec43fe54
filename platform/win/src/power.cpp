/*
 * Relays the login manager's PrepareForSleep signal from the system bus as a WM_POWERBROADCAST
 * posted to HWND_BROADCAST. StartPowerNotices connects a bus loop, adds the match rule and the
 * filter, and starts the loop; OnSignal then translates what arrives. A loop reaches g_loop only
 * after all of these steps succeeded, so a non-null g_loop means the notices are running.
 * StopPowerNotices takes it out again and stops it.
 */
#include <memory>
#include <mutex>

#include "platform/win/winbus.h"
#include "platform/win/winmsg.h"
#include "platform/win/winpower.h"
#include "platform/win/winsession.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

// After the platform headers: libdbus defines TRUE and FALSE as macros unless they exist.
#include <dbus/dbus.h>  // NOLINT(build/include_order)

namespace platform {

namespace {

constexpr const char* kLoginName = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

std::mutex g_mutex;
std::unique_ptr<MessageBusLoop> g_loop;

DBusHandlerResult OnSignal(DBusConnection*, DBusMessage* m, void*) {
  // The filter is asked about other messages of the connection too, so those are passed on as not
  // yet handled.
  if (!dbus_message_is_signal(m, kLoginManager, "PrepareForSleep")) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  const char* path = dbus_message_get_path(m);
  if (!path || std::string(path) != kLoginPath) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  // The bus delivers this only from the owner of the login manager's name (the match rule
  // names it), so another program of the bus cannot fake it.
  dbus_bool_t sleeping = FALSE;
  if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_BOOLEAN, &sleeping, DBUS_TYPE_INVALID)) {
    ::OutputDebugStringW(L"PrepareForSleep without its flag: ignored\n");
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  // The flag is true before the machine sleeps and false after it wakes.
  const WPARAM event = sleeping ? PBT_APMSUSPEND : PBT_APMRESUMEAUTOMATIC;
  const std::wstring line = L"PrepareForSleep " + std::to_wstring(sleeping) + L": WM_POWERBROADCAST " + std::to_wstring(event) + L"\n";
  ::OutputDebugStringW(line.c_str());
  ::PostMessageW(HWND_BROADCAST, WM_POWERBROADCAST, event, 0);
  return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

bool StartPowerNotices(const std::string& busAddress) {
  std::lock_guard lock(g_mutex);
  if (g_loop) return true;
  auto loop = std::make_unique<MessageBusLoop>();
  if (!loop->Connect(BusKind::kSystem, busAddress)) {
    const std::wstring line = L"power notices: no system bus (" + FromUtf8(loop->Error()) + L")\n";
    ::OutputDebugStringW(line.c_str());
    return false;
  }
  DBusError err;
  dbus_error_init(&err);
  const std::string rule = std::string("type='signal',sender='") + kLoginName + "',path='" + kLoginPath +
                           "',interface='" + kLoginManager + "',member='PrepareForSleep'";
  // With an error argument libdbus waits for the bus's reply, so a refused rule shows up in err
  // here.
  dbus_bus_add_match(loop->Connection(), rule.c_str(), &err);
  const bool ok = !dbus_error_is_set(&err);
  dbus_error_free(&err);
  if (!ok || !dbus_connection_add_filter(loop->Connection(), &OnSignal, nullptr, nullptr)) return false;
  loop->Start();
  g_loop = std::move(loop);
  return true;
}

void StopPowerNotices() {
  std::unique_ptr<MessageBusLoop> loop;
  {
    // The loop is moved out under the lock and stopped after it is released, so g_mutex is not
    // held while Stop runs.
    std::lock_guard lock(g_mutex);
    loop = std::move(g_loop);
  }
  if (loop) loop->Stop();
}

}  // namespace platform
