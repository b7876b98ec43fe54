# The gun settings page of the mouse: the page control and the gun file it edits one bullet at a
# time. It reads, writes and copies gun files through the profile helpers (JSON files, checked
# access).
if(NOT TARGET platform_dui)
  message(WARNING "pages_gun_page: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(pages_gun_page
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gun_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shoot_control_ui.cpp
  PUBLIC_LIBS platform_dui device_core_profiles device_core_link platform_win)
target_link_libraries(pages INTERFACE pages_gun_page)

pellix_test(pages_gun_page_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gun_page_test.cpp
  LIBS pages_gun_page test_support_dui)
if(TARGET pages_gun_page_tests)
  target_compile_definitions(pages_gun_page_tests PRIVATE PELLIX_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
endif()

# Writes the shipped default gun files (resources/DefaultData) with the program's own writer; run
# by hand when the defaults change, not by the build.
if(TARGET pages_gun_page)
  add_executable(make_default_gun_files ${CMAKE_CURRENT_LIST_DIR}/tools/make_default_gun_files.cpp)
  target_link_libraries(make_default_gun_files PRIVATE pages_gun_page)
endif()
