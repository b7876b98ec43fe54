# Profiles: JSON files (reading, the styled file form, checked access), identifiers and text
# helpers, the macro event and LED-effect items, and the profile section classes.
pellix_library(device_core_profiles
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_helpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mouse_profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/headset_profile.cpp
  PUBLIC_LIBS PkgConfig::JSONCPP platform_win)
target_link_libraries(device_core INTERFACE device_core_profiles)

pellix_test(device_core_profiles_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/profiles_json_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/profiles_text_helpers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/profiles_basic_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/profiles_sections_test.cpp
  LIBS device_core_profiles)

pellix_benchmark(bench_profiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_profiles.cpp
  LIBS device_core_profiles)
