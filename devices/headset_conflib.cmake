# The headset's binding to the audio chip's configuration library (loaded at run time from
# "SDK/x64/vista/osConfLib.so" beside the program; platform/conflib builds our stand-in there).
if(NOT TARGET platform_dui)
  message(WARNING "devices_headset_conflib: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(devices_headset_conflib
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/headset_conflib.cpp
  PUBLIC_LIBS device_core_device pages platform_win)
if(TARGET devices_headset_conflib AND TARGET osConfLib)
  # Whatever links the binding finds the library built beside it.
  add_dependencies(devices_headset_conflib osConfLib)
endif()
target_link_libraries(devices INTERFACE devices_headset_conflib)

pellix_test(devices_headset_audio_binding_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/headset_audio_binding_test.cpp
  LIBS devices_headset_conflib conflib_control test_support_dui)
