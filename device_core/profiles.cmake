# Profiles: JSON files (reading, the styled file form, checked access), identifiers and text
# helpers, the macro event and LED-effect items, and the profile section classes.
pellix_library(device_core_profiles
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_helpers.cpp
  PUBLIC_LIBS PkgConfig::JSONCPP platform_win)
target_link_libraries(device_core INTERFACE device_core_profiles)

pellix_test(device_core_profiles_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/profiles_json_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/profiles_text_helpers_test.cpp
  LIBS device_core_profiles)
