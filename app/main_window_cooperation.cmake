# The main window's cooperation with the audio capture and other programs, its music-light
# styles, and light synchronisation across devices. Part of the main window's library.
if(NOT TARGET app_main_window)
  return()
endif()
target_sources(app_main_window PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/main_wnd_cooperation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/light_sync.cpp)
# The main window starts and stops the audio capture.
target_link_libraries(app_parts INTERFACE app_capture)

pellix_test(app_cooperation_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/light_sync_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/cooperation_test.cpp
  LIBS app_main_window test_support_dui test_support_audio test_support_channel)

pellix_benchmark(bench_light_sync
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_light_sync.cpp
  LIBS app_main_window)
