# The headset's audio side: the operations over the audio configuration library, through the
# binding of headset_conflib.cmake.
if(NOT TARGET devices_headset)
  return()
endif()
target_sources(devices_headset PRIVATE ${CMAKE_CURRENT_LIST_DIR}/headset_audio.cpp)
target_link_libraries(devices_headset PUBLIC devices_headset_conflib)

pellix_test(devices_headset_audio_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/headset_audio_effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/headset_audio_sync_test.cpp
  LIBS devices_headset conflib_control emulator test_support_dui test_support_hid)
