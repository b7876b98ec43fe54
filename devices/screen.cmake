# The keyboard screen's bytes and files: RGB565 blocks, hex text, BMP files (screen_codec), and
# pictures and video through the media module (screen_media over platform/media, loaded at the
# first use). The keyboard's screen members use them.
# The tests and the video benchmark make their pictures and videos with OpenCV itself.
# Debian's OpenCV component packages ship no CMake or pkg-config files: name the libraries.
find_library(PELLIX_OPENCV_CORE opencv_core REQUIRED)
find_library(PELLIX_OPENCV_IMGCODECS opencv_imgcodecs REQUIRED)
find_library(PELLIX_OPENCV_IMGPROC opencv_imgproc REQUIRED)
find_library(PELLIX_OPENCV_VIDEOIO opencv_videoio REQUIRED)
find_path(PELLIX_OPENCV_INCLUDE opencv2/imgcodecs.hpp PATH_SUFFIXES opencv4 REQUIRED)
set(PELLIX_SCREEN_OPENCV ${PELLIX_OPENCV_VIDEOIO} ${PELLIX_OPENCV_IMGCODECS} ${PELLIX_OPENCV_IMGPROC} ${PELLIX_OPENCV_CORE})

pellix_library(devices_screen
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_codec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_media.cpp
  LIBS platform_media
  PUBLIC_LIBS platform_win)
target_link_libraries(devices INTERFACE devices_screen)

pellix_test(devices_screen_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/screen_codec_test.cpp
  LIBS devices_screen)

# The keyboard's screen frames, pictures, video and uploads on a headless page over the emulated
# keyboard (the tests make their pictures and videos with OpenCV).
if(TARGET devices_keyboard)
  pellix_test(devices_keyboard_screen_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_screen_test.cpp
    LIBS devices_keyboard emulator test_support_dui test_support_hid ${PELLIX_SCREEN_OPENCV})
  if(TARGET devices_keyboard_screen_tests)
    target_include_directories(devices_keyboard_screen_tests SYSTEM PRIVATE ${PELLIX_OPENCV_INCLUDE})
  endif()
endif()

pellix_benchmark(bench_keyboard_screen_upload
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_keyboard_screen_upload.cpp
  LIBS devices_screen device_core_link emulator test_support_hid)

if(TARGET devices_keyboard)
  pellix_benchmark(bench_keyboard_video_import
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_keyboard_video_import.cpp
    LIBS devices_keyboard emulator test_support_dui test_support_hid ${PELLIX_SCREEN_OPENCV})
  if(TARGET bench_keyboard_video_import)
    target_include_directories(bench_keyboard_video_import SYSTEM PRIVATE ${PELLIX_OPENCV_INCLUDE})
  endif()
endif()
