# The lighting-effect engine: LED frames, the constant effect tables, the base effects with the
# glow and ring helpers and the preview, light sequences and per-LED layers.
pellix_library(device_core_lighting
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/light_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_effects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_sequence.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_pacing.cpp
  PUBLIC_LIBS platform_win)
target_link_libraries(device_core INTERFACE device_core_lighting)

pellix_test(device_core_lighting_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/lighting_tables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/lighting_effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/lighting_sequence_test.cpp
  LIBS device_core_lighting)

pellix_benchmark(bench_lighting
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_lighting.cpp
  LIBS device_core_lighting)
