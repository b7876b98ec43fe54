// The tray icon as a StatusNotifierItem on the session bus (libdbus-1; no GTK, no D-Bus menu).
//
// While the icon exists the item owns "org.kde.StatusNotifierItem-<pid>-<n>", serves
// /StatusNotifierItem (org.kde.StatusNotifierItem: Id, Category, Title, Status, IconPixmap,
// ToolTip, ItemIsMenu false; Activate, SecondaryActivate, ContextMenu, Scroll) and registers with
// org.kde.StatusNotifierWatcher, again whenever a watcher appears. A host's Activate posts the
// icon's message with WM_LBUTTONDOWN and then WM_LBUTTONUP, ContextMenu with WM_RBUTTONUP (the
// program draws its own menu). HostPresent tells whether a watcher runs and says a host
// (a panel that shows items) is registered with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dui/tray.h"

namespace platform::dui {

// The names of the tray protocol on the bus.
namespace sni {
inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
}  // namespace sni

// A picture as the item sends it: ARGB32, each pixel 4 bytes in network byte order (A, R, G, B),
// not premultiplied, rows top to bottom.
struct TrayPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

// Reads a picture file (PNG, BMP; UTF-8 path) into a pixmap; false when it cannot be read.
bool LoadTrayPixmap(const std::string& path, TrayPixmap* out);

class CSniTrayBackend : public DuiLib::ITrayBackend {
 public:
  // The picture of an icon resource id; false: the item shows no picture.
  using IconSource = std::function<bool(UINT iconId, TrayPixmap* out)>;
  // busAddress empty: the session bus. itemId: the item's Id property.
  CSniTrayBackend(IconSource icons, std::string busAddress = {}, std::string itemId = "pellix");
  ~CSniTrayBackend() override;
  CSniTrayBackend(const CSniTrayBackend&) = delete;
  CSniTrayBackend& operator=(const CSniTrayBackend&) = delete;

  // False when the bus cannot be reached (no icon then; HostPresent stays false).
  bool AddIcon(HWND hwnd, UINT iconId, const std::wstring& toolTip, UINT message) override;
  bool ModifyIcon(HWND hwnd, UINT iconId, const std::wstring& toolTip) override;
  void RemoveIcon(HWND hwnd) override;
  bool HostPresent() override;

  // The bus name the item owns while its icon exists; empty otherwise.
  std::string ServiceName() const;

 private:
  struct Item;
  IconSource m_icons;
  std::string m_address;
  std::string m_itemId;
  std::unique_ptr<Item> m_item;
};

}  // namespace platform::dui
