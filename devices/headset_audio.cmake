# The headset's audio side: the operations over the audio configuration library.
if(NOT TARGET devices_headset)
  return()
endif()
target_sources(devices_headset PRIVATE ${CMAKE_CURRENT_LIST_DIR}/headset_audio.cpp)
