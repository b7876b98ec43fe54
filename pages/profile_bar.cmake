# The profile bar of every device page: the profile list "ProfileList.ini" kept in step with the
# combo, the profile files and their commands, and the page's operation tabs.
if(NOT TARGET platform_dui)
  message(WARNING "pages_profile_bar: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(pages_profile_bar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_profile_ui.cpp
  PUBLIC_LIBS platform_dui device_core_profiles pages_dialogs platform_win)
target_link_libraries(pages INTERFACE pages_profile_bar)

pellix_test(pages_profile_bar_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/profile_bar_list_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/profile_bar_commands_test.cpp
  LIBS pages_profile_bar pages_widgets test_support_dui)

pellix_benchmark(bench_profile_bar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_profile_bar.cpp
  LIBS pages_profile_bar pages_widgets test_support_dui)
