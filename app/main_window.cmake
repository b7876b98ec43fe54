# The main window (CMainWnd), the registered messages, the skin-change observer, start-up and
# shutdown, and the program itself.
if(NOT TARGET platform_dui_sdl)
  message(WARNING "app_main_window: skipped, the SDL window backend is not in the build")
  return()
endif()
pellix_library(app_main_window
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/registered_messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/skin_observer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_classes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_folders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_hook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd_dispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd_devices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd_handlers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd_commands_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd_commands_profiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd_commands_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd_forwarders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_wnd_headset.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  PUBLIC_LIBS app_parts pages devices device_core_device ostrel_CrashDump platform_dui platform_input platform_win PkgConfig::JSONCPP)

add_executable(pellix ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(pellix PRIVATE app_main_window platform_dui_sdl platform_dui_sni emulator)
add_dependencies(pellix pellix_resources)

pellix_test(app_main_window_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/startup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dispatch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stop_threads_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/tray_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/tray_bus_test.cpp
  LIBS app_main_window test_support_dui test_support_dbus platform_dui_sni)

# The profile, dialog, key and macro commands on the real window with recording devices.
pellix_test(app_commands_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/commands_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/commands_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/commands_profiles_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/commands_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/commands_end_to_end_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/commands_dialogs_test.cpp
  LIBS app_main_window test_support_dui test_support_input test_support_hid)

# The program itself in two processes on a real display, and its start-up time.
if(TARGET platform_dui_sdl_testing)
  pellix_test(app_two_process_tests FOREIGN_LEAKS TIMEOUT 300
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/two_process_test.cpp
    LIBS test_support_program platform_dui_sdl_testing platform_win)
  if(TARGET app_two_process_tests)
    add_dependencies(app_two_process_tests pellix)
  endif()
  pellix_benchmark(bench_startup
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_startup.cpp
    LIBS test_support_program platform_dui_sdl_testing)
  if(TARGET bench_startup)
    add_dependencies(bench_startup pellix)
  endif()
endif()

# The profile commands' cost: apply on the emulated keyboard and mouse, a macro deletion across
# 50 profiles.
pellix_benchmark(bench_profile_commands
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/commands_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/bench_profile_commands.cpp
  LIBS app_main_window test_support_dui test_support_input test_support_hid GTest::gtest)
