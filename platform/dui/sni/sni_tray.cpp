/*
 * Shows one tray icon by exporting a D-Bus object from a bus thread, while callers add, change and
 * remove it through the backend. AddIcon connects, takes a bus name, installs match rules and
 * handlers, starts the loop and posts Register. A successful registration leads to a host query,
 * and the two answers set the flags HostPresent reads. OnItemCall serves properties and turns a
 * host's clicks into posted window messages; OnSignal registers or queries again as watchers and
 * hosts change. Title, picture and window target are shared under a mutex. The loop must stop
 * before its Item is freed, because callbacks hold raw pointers to it.
 */
#include "platform/dui/sni/sni_tray.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/dui/cairo/cairo_images.h"
#include "platform/win/winbus.h"
#include "platform/win/winmsg.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

// After the platform headers: libdbus defines TRUE and FALSE as macros unless they exist.
#include <dbus/dbus.h>  // NOLINT(build/include_order)

namespace platform::dui {

namespace {

using sni::kItemInterface;
using sni::kItemPath;
using sni::kProperties;
using sni::kWatcherName;
using sni::kWatcherPath;
constexpr const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";
// After this time libdbus itself completes the call with an error message, so a silent watcher
// ends in the failure branch of OnRegisterReply.
constexpr int kCallTimeoutMs = 2000;

// Describes the object to callers of Introspect. It has to agree with the branches of OnItemCall
// and AppendProperty: a property added or retyped there needs the same change here and, for
// GetAll, in kPropertyNames.
constexpr const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.kde.StatusNotifierItem\">\n"
    "  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
    "  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
    "  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
    "  <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n"
    "  <signal name=\"NewTitle\"/>\n  <signal name=\"NewIcon\"/>\n  <signal name=\"NewToolTip\"/>\n"
    "  <signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "  <method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>\n"
    "  <method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    "</node>\n";

// GetAll walks this list and ignores the result of AppendProperty, so each name needs a branch
// there. Without one, the dictionary entry would be closed with a key and no value.
const char* const kPropertyNames[] = {"Category", "Id",         "Title",   "Status",    "WindowId",
                                      "IconName", "IconPixmap", "ToolTip", "ItemIsMenu"};

// Holds one reference and drops it at scope exit. Copying is deleted because two holders would
// release the same reference twice; a null message is accepted.
struct MessageRef {
  DBusMessage* m;
  explicit MessageRef(DBusMessage* msg) : m(msg) {}
  ~MessageRef() {
    if (m) dbus_message_unref(m);
  }
  MessageRef(const MessageRef&) = delete;
  MessageRef& operator=(const MessageRef&) = delete;
};

// Shared by all backends of the process, so a second icon or a re-added one gets a fresh name:
// process 4321 takes the suffix 4321-1, then 4321-2.
std::atomic<int> g_itemCount{0};

void AppendString(DBusMessageIter* it, const std::string& s) {
  // libdbus wants the address of the char pointer and copies the text into the message, so a local
  // pointer is enough. The text must be valid UTF-8.
  const char* p = s.c_str();
  dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

// a(iiay): one picture, or none.
void AppendPixmaps(DBusMessageIter* it, const TrayPixmap& pixmap) {
  DBusMessageIter array;
  dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &array);
  // Without a usable picture the array is still opened and closed, so the value keeps its
  // signature and is simply empty. The byte count must match exactly, 8 bytes for 2 x 1. The
  // factors are widened before multiplying so that large sizes do not overflow int.
  if (pixmap.width > 0 && pixmap.height > 0 &&
      pixmap.argb.size() == static_cast<std::size_t>(pixmap.width) * static_cast<std::size_t>(pixmap.height) * 4) {
    DBusMessageIter st;
    // libdbus requires a null signature for structs and dictionary entries; their type follows
    // from what is appended.
    dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &st);
    const dbus_int32_t w = pixmap.width;
    const dbus_int32_t h = pixmap.height;
    dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &w);
    dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &h);
    DBusMessageIter bytes;
    dbus_message_iter_open_container(&st, DBUS_TYPE_ARRAY, "y", &bytes);
    const unsigned char* data = pixmap.argb.data();
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(pixmap.argb.size()));
    // Containers close from the inside out: the bytes, then the struct, then the array. The outer
    // iterator must not be used while an inner one is open.
    dbus_message_iter_close_container(&st, &bytes);
    dbus_message_iter_close_container(&array, &st);
  }
  dbus_message_iter_close_container(it, &array);
}

}  // namespace

// Nothing is written to the output before the checks pass, so a failed load leaves the caller's
// pixmap as it was.
bool LoadTrayPixmap(const std::string& path, TrayPixmap* out) {
  const auto picture = LoadPictureFile(path);
  if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return false;
  out->width = picture->Width();
  out->height = picture->Height();
  out->argb.clear();
  out->argb.reserve(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height) * 4);
  for (int y = 0; y < out->height; ++y) {
    for (int x = 0; x < out->width; ++x) {
      const DWORD p = picture->PixelAt(x, y);
      // Shifting from the top byte down fixes the byte order whatever the machine's own is:
      // 0x80FF0000 is stored as 80, FF, 00, 00.
      for (int shift : {24, 16, 8, 0}) out->argb.push_back(static_cast<std::uint8_t>(p >> shift));
    }
  }
  return true;
}

// The item while its icon exists. The fields under mutex are written by the UI thread and read by
// the bus thread; everything else after Start belongs to the bus thread.
struct CSniTrayBackend::Item {
  // Declared first and therefore destroyed last, after the fields its callbacks use. That is why
  // RemoveIcon stops it explicitly before freeing the item.
  platform::MessageBusLoop loop;
  std::string service;
  std::string itemId;
  // True while the latest registration succeeded and the watcher still owns its name. Both flags
  // are atomic because HostPresent reads them without the mutex, from outside the bus thread.
  std::atomic<bool> watcherPresent{false};
  std::atomic<bool> hostRegistered{false};

  std::mutex mutex;
  HWND hwnd = nullptr;
  UINT message = 0;
  std::string title;
  TrayPixmap pixmap;

  DBusConnection* Conn() const { return loop.Connection(); }

  // Carries a host's click from the bus thread to the window's thread. The target is copied under
  // the lock and the message posted after it is released; a null window drops the click.
  void Post(LPARAM mouseMessage) {
    HWND target;
    UINT msg;
    {
      std::lock_guard lock(mutex);
      target = hwnd;
      msg = message;
    }
    if (target) ::PostMessageW(target, msg, 0, mouseMessage);
  }

  // Appends the variant of one property; false for a name the item does not have.
  bool AppendProperty(DBusMessageIter* it, const std::string& name) {
    // ModifyIcon replaces title and pixmap from another thread, so the lock is held while they are
    // copied into the message. The mutex is not recursive: callers must not hold it.
    std::lock_guard lock(mutex);
    DBusMessageIter v;
    auto stringValue = [&](const std::string& s) {
      dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &v);
      AppendString(&v, s);
      dbus_message_iter_close_container(it, &v);
    };
    if (name == "Category") {
      stringValue("ApplicationStatus");
    } else if (name == "Id") {
      stringValue(itemId);
    } else if (name == "Title") {
      stringValue(title);
    } else if (name == "Status") {
      stringValue("Active");
    } else if (name == "IconName") {
      stringValue("");
    } else if (name == "WindowId") {
      const dbus_int32_t zero = 0;
      dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "i", &v);
      dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &zero);
      dbus_message_iter_close_container(it, &v);
    } else if (name == "ItemIsMenu") {
      // A D-Bus boolean is read through a 32-bit dbus_bool_t; passing the address of a C++ bool
      // would make libdbus read past it.
      const dbus_bool_t no = FALSE;
      dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "b", &v);
      dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &no);
      dbus_message_iter_close_container(it, &v);
    } else if (name == "IconPixmap") {
      dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "a(iiay)", &v);
      AppendPixmaps(&v, pixmap);
      dbus_message_iter_close_container(it, &v);
    } else if (name == "ToolTip") {
      // The struct members must follow the signature (sa(iiay)ss) in order. The tip text goes in
      // as the third member, and the picture array is left empty.
      DBusMessageIter st;
      dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &v);
      dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &st);
      AppendString(&st, "");
      AppendPixmaps(&st, TrayPixmap{});
      AppendString(&st, title);
      AppendString(&st, "");
      dbus_message_iter_close_container(&v, &st);
      dbus_message_iter_close_container(it, &v);
    } else {
      return false;
    }
    return true;
  }

  // Takes over the caller's reference: sending adds libdbus's own, so the message is released here
  // in either case and must not be used afterwards.
  void Reply(DBusMessage* reply) {
    if (!reply) return;
    dbus_connection_send(Conn(), reply, nullptr);
    dbus_message_unref(reply);
  }

  // Runs on the bus thread for messages sent to the item's path. Each recognised call gets exactly
  // one reply, either a result or an error.
  DBusHandlerResult OnItemCall(DBusMessage* m) {
    const char* iface = dbus_message_get_interface(m);
    const char* member = dbus_message_get_member(m);
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL || !member) {
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    const std::string method = member;
    const std::string in = iface ? iface : "";
    // D-Bus lets a caller leave out the interface, so the item's own methods are accepted without
    // one. The property and introspection calls below need theirs named.
    if ((in.empty() || in == kItemInterface) &&
        (method == "Activate" || method == "SecondaryActivate" || method == "ContextMenu" || method == "Scroll")) {
      // The coordinates are not read. SecondaryActivate and Scroll are answered but post nothing.
      // The posts come before the reply, so a caller that has its answer knows the messages are
      // already queued.
      if (method == "Activate") {
        Post(WM_LBUTTONDOWN);
        Post(WM_LBUTTONUP);
      } else if (method == "ContextMenu") {
        Post(WM_RBUTTONUP);
      }
      Reply(dbus_message_new_method_return(m));
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (in == kProperties && (method == "Get" || method == "GetAll")) {
      const char* askedIface = nullptr;
      const char* name = nullptr;
      // Get takes an interface and a property name, GetAll only an interface. The strings returned
      // belong to the message and stay valid while it is handled.
      const bool args = method == "Get"
                            ? dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &askedIface, DBUS_TYPE_STRING,
                                                    &name, DBUS_TYPE_INVALID)
                            : dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &askedIface, DBUS_TYPE_INVALID);
      if (!args) {
        Reply(dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, "bad arguments"));
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      const bool ours = std::string(askedIface) == kItemInterface;
      DBusMessage* reply = dbus_message_new_method_return(m);
      DBusMessageIter it;
      dbus_message_iter_init_append(reply, &it);
      if (method == "Get") {
        // The prepared return is discarded before the error is sent, so an unknown name, or a
        // foreign interface, still gets a single reply.
        if (!ours || !AppendProperty(&it, name)) {
          dbus_message_unref(reply);
          Reply(dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property"));
          return DBUS_HANDLER_RESULT_HANDLED;
        }
      } else {
        DBusMessageIter dict;
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
        for (const char* prop : kPropertyNames) {
          // For a foreign interface GetAll answers with an empty dictionary instead of an error;
          // the array is still closed below.
          if (!ours) break;
          DBusMessageIter entry;
          dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
          AppendString(&entry, prop);
          AppendProperty(&entry, prop);
          dbus_message_iter_close_container(&dict, &entry);
        }
        dbus_message_iter_close_container(&it, &dict);
      }
      Reply(reply);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (in == kProperties && method == "Set") {
      Reply(dbus_message_new_error(m, DBUS_ERROR_PROPERTY_READ_ONLY, "the item's properties are read-only"));
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (in == kIntrospectable && method == "Introspect") {
      DBusMessage* reply = dbus_message_new_method_return(m);
      const char* xml = kIntrospection;
      dbus_message_append_args(reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
      Reply(reply);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    // For a method call left unhandled, libdbus sends the caller an unknown-method error itself.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }

  // Asks the watcher whether a host is registered (answer through the pending call).
  void QueryHost() {
    DBusMessage* call = dbus_message_new_method_call(kWatcherName, kWatcherPath, kProperties, "Get");
    const char* iface = kWatcherName;
    const char* prop = "IsStatusNotifierHostRegistered";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID);
    // The call passes into SendWithReply, which releases it, so it must not be touched after this.
    SendWithReply(call, &Item::OnHostReply);
  }

  // Registers the item with the watcher (answer through the pending call).
  void Register() {
    DBusMessage* call =
        dbus_message_new_method_call(kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem");
    const char* name = service.c_str();
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    SendWithReply(call, &Item::OnRegisterReply);
  }

  using ReplyHandler = void (Item::*)(DBusMessage*);
  // Context for one outstanding call. It borrows the item, so the item has to outlive the
  // connection's callbacks; libdbus frees the record through the delete function given with it.
  struct Pending {
    Item* item;
    ReplyHandler handler;
  };

  // Sends without blocking and releases the call in every case. It must run on the bus thread,
  // which also dispatches replies: the answer then cannot be handled before the notify function is
  // set.
  void SendWithReply(DBusMessage* call, ReplyHandler handler) {
    DBusPendingCall* pending = nullptr;
    // libdbus can report success and still leave pending null when the connection is closed, hence
    // the second test.
    if (dbus_connection_send_with_reply(Conn(), call, &pending, kCallTimeoutMs) && pending) {
      dbus_pending_call_set_notify(
          pending,
          [](DBusPendingCall* p, void* data) {
            auto* what = static_cast<Pending*>(data);
            // Stealing transfers the reply to this function, which releases it after the handler.
            // Handlers only borrow it.
            DBusMessage* reply = dbus_pending_call_steal_reply(p);
            (what->item->*(what->handler))(reply);
            if (reply) dbus_message_unref(reply);
          },
          new Pending{this, handler}, [](void* data) { delete static_cast<Pending*>(data); });
      // Drops only the local reference; the connection keeps its own until the answer or the
      // timeout arrives.
      dbus_pending_call_unref(pending);
    }
    dbus_message_unref(call);
  }

  // An error message, such as the bus reporting that nobody owns the watcher's name, counts as no
  // watcher. The item stays on the bus and registers when a watcher appears.
  void OnRegisterReply(DBusMessage* reply) {
    const bool ok = reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    watcherPresent = ok;
    ::OutputDebugStringW(ok ? L"tray: registered with the watcher\n" : L"tray: no watcher\n");
    if (ok) {
      QueryHost();
    } else {
      hostRegistered = false;
    }
  }

  void OnHostReply(DBusMessage* reply) {
    // Starts as false, so an error, a timeout or an answer of another type reads as no host. The
    // Get answer is a variant, which has to be entered before the boolean can be read.
    dbus_bool_t registered = FALSE;
    DBusMessageIter it;
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && dbus_message_iter_init(reply, &it) &&
        dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
      DBusMessageIter v;
      dbus_message_iter_recurse(&it, &v);
      if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_BOOLEAN) dbus_message_iter_get_basic(&v, &registered);
    }
    hostRegistered = registered;
  }

  // Sees messages before the object path handler does, and passes them on by returning
  // not-yet-handled even when it has acted on them.
  DBusHandlerResult OnSignal(DBusMessage* m) {
    if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
      const char* name = nullptr;
      const char* oldOwner = nullptr;
      const char* newOwner = nullptr;
      if (dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner, DBUS_TYPE_STRING,
                                &newOwner, DBUS_TYPE_INVALID) &&
          std::string(name) == kWatcherName) {
        // An empty new owner means the name was given up. A direct change from one owner to
        // another also lands here and registers again.
        if (newOwner[0]) {
          Register();  // a new watcher knows nothing of the item
        } else {
          watcherPresent = false;
          hostRegistered = false;
        }
      }
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (dbus_message_is_signal(m, kWatcherName, "StatusNotifierHostRegistered") ||
        dbus_message_is_signal(m, kWatcherName, "StatusNotifierHostUnregistered")) {
      if (watcherPresent) QueryHost();  // another host may remain after one leaves
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }

  // Announces a change without carrying the value; a host reads the property again. Runs on the
  // bus thread, after the new state is stored.
  void Signal(const char* name) {
    MessageRef signal(dbus_message_new_signal(kItemPath, kItemInterface, name));
    if (signal.m) dbus_connection_send(Conn(), signal.m, nullptr);
  }
};

CSniTrayBackend::CSniTrayBackend(IconSource icons, std::string busAddress, std::string itemId)
    : m_icons(std::move(icons)), m_address(std::move(busAddress)), m_itemId(std::move(itemId)) {}

// Defined here because destroying the unique_ptr needs the complete Item, which the header only
// declares.
CSniTrayBackend::~CSniTrayBackend() { RemoveIcon(nullptr); }

// An earlier icon is removed first, so a failed call leaves none. The new item is kept only after
// every step has succeeded. A missing watcher is not a failure: the call returns true and
// HostPresent stays false.
bool CSniTrayBackend::AddIcon(HWND hwnd, UINT iconId, const std::wstring& toolTip, UINT message) {
  RemoveIcon(nullptr);
  auto item = std::make_unique<Item>();
  item->itemId = m_itemId;
  item->hwnd = hwnd;
  item->message = message;
  item->title = platform::ToUtf8(toolTip);
  if (m_icons) m_icons(iconId, &item->pixmap);
  if (!item->loop.Connect(platform::BusKind::kSession, m_address)) {
    ::OutputDebugStringW((L"tray: no session bus (" + platform::FromUtf8(item->loop.Error()) + L")\n").c_str());
    return false;
  }
  DBusConnection* c = item->loop.Connection();
  item->service = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++g_itemCount);
  DBusError err;
  dbus_error_init(&err);
  // Without queueing, a name already taken is reported at once instead of being granted later;
  // anything but primary ownership fails the setup below.
  const int owned = dbus_bus_request_name(c, item->service.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
  // The first rule follows only changes of the watcher's name; the second brings the watcher's own
  // signals, which report hosts coming and going. They are in place before registration, so a
  // watcher starting meanwhile is noticed.
  const std::string rules[] = {
      std::string("type='signal',sender='") + DBUS_SERVICE_DBUS + "',interface='" + DBUS_INTERFACE_DBUS +
          "',member='NameOwnerChanged',arg0='" + kWatcherName + "'",
      std::string("type='signal',sender='") + kWatcherName + "',path='" + kWatcherPath + "',interface='" +
          kWatcherName + "'"};
  for (const auto& rule : rules) {
    // libdbus must not be given an error that is already set, so the first failure skips the
    // remaining rules and is caught by the check below.
    if (!dbus_error_is_set(&err)) dbus_bus_add_match(c, rule.c_str(), &err);
  }
  static const DBusObjectPathVTable vtable = {
      nullptr,
      [](DBusConnection*, DBusMessage* m, void* data) { return static_cast<Item*>(data)->OnItemCall(m); },
      nullptr, nullptr, nullptr, nullptr};
  // The order matters: handlers are attached only once the name is owned and the rules are
  // accepted. Both receive the raw item pointer.
  const bool ok = owned == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER && !dbus_error_is_set(&err) &&
                  dbus_connection_register_object_path(c, kItemPath, &vtable, item.get()) &&
                  dbus_connection_add_filter(
                      c, [](DBusConnection*, DBusMessage* m, void* data) { return static_cast<Item*>(data)->OnSignal(m); },
                      item.get(), nullptr);
  dbus_error_free(&err);
  if (!ok) {
    ::OutputDebugStringW(L"tray: the item could not be set up on the bus\n");
    return false;
  }
  // Once this callback has run, HostPresent answers false whatever the watcher said before.
  item->loop.Start([raw = item.get()] {
    raw->watcherPresent = false;
    raw->hostRegistered = false;
  });
  Item* raw = item.get();
  // Posted, not called, because the connection belongs to the bus thread after Start.
  item->loop.Post([raw] { raw->Register(); });
  m_item = std::move(item);
  return true;
}

// The window argument is unused, and the target window and message stay those given to AddIcon.
bool CSniTrayBackend::ModifyIcon(HWND, UINT iconId, const std::wstring& toolTip) {
  if (!m_item) return false;
  TrayPixmap pixmap;
  // The picture is fetched before the lock is taken, so loading it does not hold up a host's
  // property read. If the source supplies nothing, the old picture is replaced by an empty one.
  if (m_icons) m_icons(iconId, &pixmap);
  {
    std::lock_guard lock(m_item->mutex);
    m_item->title = platform::ToUtf8(toolTip);
    m_item->pixmap = std::move(pixmap);
  }
  Item* raw = m_item.get();
  // Posted after the new values are stored, so a host that reads again on these signals gets the
  // new title and picture.
  return m_item->loop.Post([raw] {
    raw->Signal("NewIcon");
    raw->Signal("NewTitle");
    raw->Signal("NewToolTip");
  });
}

void CSniTrayBackend::RemoveIcon(HWND) {
  if (!m_item) return;
  m_item->loop.Stop();  // the connection closes: its name goes, and the watcher drops the item
  m_item.reset();
}

// False without an icon, since m_item is tested first. It only reads the latest known answers and
// never waits for the bus.
bool CSniTrayBackend::HostPresent() { return m_item && m_item->watcherPresent && m_item->hostRegistered; }

std::string CSniTrayBackend::ServiceName() const { return m_item ? m_item->service : std::string(); }

}  // namespace platform::dui
