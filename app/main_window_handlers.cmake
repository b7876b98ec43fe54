# The main window's page handlers and forwarders (in the main window's library), driven on a real
# CMainWnd with recording devices.
if(TARGET app_main_window)
  pellix_test(app_handlers_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/handlers_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/handlers_screen_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/handlers_mouse_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/handlers_light_all_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/handlers_language_test.cpp
    LIBS app_main_window emulator test_support_dui test_support_channel test_support_input test_support_hid)
  # The forwarders' UI-thread time over emulated devices in the main window.
  pellix_benchmark(bench_forwarders
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/bench_forwarders.cpp
    LIBS app_main_window emulator test_support_dui test_support_hid)
endif()
