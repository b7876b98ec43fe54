# A private message bus for a test (its own dbus-daemon), a stand-in tray watcher and a stand-in
# login manager that sends the sleep notices. libdbus-1 comes with platform_win; the tray
# protocol's names with the tray backend.
pellix_library(test_support_dbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbus_support.cpp
  PUBLIC_LIBS platform_dui_sni platform_win)
